#pragma once
// Reading typed records from JSON text: configurations, server answers, saves.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ib {

using Json = nlohmann::json;
/// Keeps members in the order they were set: for records people read.
using OrderedJson = nlohmann::ordered_json;

/// Parses `text`; a syntax error is logged with `where` (a file or request)
/// and gives nullopt.
std::optional<Json> JsonParse(std::string_view text, const std::string& where);

/// Logs that field `key` of `where` could not be read, and why.
void JsonLogWrongType(const std::string& where, const char* key, const std::string& why);

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};

template <class T>
const char* TypeName() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_integral_v<T>)
    return "an integer";
  else if constexpr (std::is_floating_point_v<T>)
    return "a number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else if constexpr (IsVector<T>::value)
    return "an array";
  else
    return "an object";
}

}  // namespace json_detail

/// Converts `v` into `out`; false (with `out` untouched, and the reason in
/// `why`) when the type does not fit. Records take part by declaring, next to
/// the record,
///   void ReadJson(const ib::Json& j, Record& out, const std::string& where);
/// which reads each field with JsonRead.
template <class T>
bool JsonConvert(const Json& v, T& out, const std::string& where, std::string* why = nullptr) {
  using json_detail::IsStringMap;
  using json_detail::IsVector;
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    // A whole number written as 3.0 is still an integer to an author.
    if (v.is_number_integer() || v.is_number_unsigned()) {
      if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
      }
      auto i = v.get<int64_t>();
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        return false;
      out = static_cast<T>(i);
      return true;
    }
    if (v.is_number_float()) {
      double d = v.get<double>();
      if (d != std::floor(d) || d < static_cast<double>(std::numeric_limits<T>::min()) ||
          d > static_cast<double>(std::numeric_limits<T>::max()))
        return false;
      out = static_cast<T>(d);
      return true;
    }
    return false;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) return false;
    out = static_cast<T>(v.get<double>());
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = v;
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return false;
    T items;
    items.reserve(v.size());
    for (size_t n = 0; n < v.size(); ++n) {
      typename T::value_type item{};
      if (!JsonConvert(v[n], item, where + "[" + std::to_string(n) + "]", why)) {
        if (why && why->empty())
          *why = "element [" + std::to_string(n) + "] should be " + json_detail::TypeName<typename T::value_type>() +
                 " but is " + v[n].type_name();
        return false;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if (!v.is_object()) return false;
    T items;
    for (auto it = v.begin(); it != v.end(); ++it) {
      typename T::mapped_type item{};
      if (!JsonConvert(it.value(), item, where + "." + it.key(), why)) {
        if (why && why->empty())
          *why = "member \"" + it.key() + "\" should be " + json_detail::TypeName<typename T::mapped_type>() +
                 " but is " + it.value().type_name();
        return false;
      }
      items.emplace(it.key(), std::move(item));
    }
    out = std::move(items);
    return true;
  } else {
    if (!v.is_object()) return false;
    ReadJson(v, out, where);
    return true;
  }
}

/// Reads member `key` of `obj` into `out`. A missing or null member leaves
/// `out` as it was (its default); a member of the wrong type is logged with
/// `where` and the field name and also leaves it. True when `out` was set.
template <class T>
bool JsonRead(const Json& obj, const char* key, T& out, const std::string& where) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return false;
  T value = out;
  std::string why;
  if (!JsonConvert(*it, value, where + "." + key, &why)) {
    if (why.empty()) why = std::string("should be ") + json_detail::TypeName<T>() + " but is " + it->type_name();
    JsonLogWrongType(where, key, why);
    return false;
  }
  out = std::move(value);
  return true;
}

}  // namespace ib
