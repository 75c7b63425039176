#pragma once
// Strict reading of authored records from JSON. A record lists its fields once,
//
//   template <class V> void Fields(V& v) { v("name", name); v("coin", coin); }
//
// and that list serves both to read the fields and to reject a key that names
// no field. Absent or null members keep the record's initial value; a member
// of the wrong type, or an unknown one, fails the whole read with the file
// and the field's path ("capters[0].LevelPath[2]") in the message.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Json.h"
#include "platform/Math.h"

namespace ib {

/// A reference to an authored resource by its path (sprites, clips, templates,
/// materials, levels). The path is what the resource loader takes; empty means
/// none. `Tag` only keeps the kinds apart.
template <class Tag>
struct AssetRef {
  std::string path;
  bool empty() const { return path.empty(); }
  bool operator==(const AssetRef&) const = default;
};

namespace config {

/// Where a read is, and the first error met.
struct ReadContext {
  std::string file;
  std::string error;
  bool Fail(const std::string& field, const std::string& why) {
    if (error.empty()) error = file + ": field '" + field + "' " + why;
    return false;
  }
};

inline std::string Child(const std::string& path, const char* key) {
  return path.empty() ? std::string(key) : path + "." + key;
}

/// Collects the keys a record declares.
struct KeyLister {
  std::vector<const char*> keys;
  template <class T>
  void operator()(const char* key, T&) {
    keys.push_back(key);
  }
};

template <class R>
concept Record = requires(R& r, KeyLister& v) {
  r.Fields(v);
};

template <class T>
struct EnumNames;  // specialise: static const std::vector<std::pair<const char*, T>>& Get();

template <class T>
bool ReadValue(const Json& j, T& out, const std::string& path, ReadContext& ctx);

/// Reads the declared fields of a record from a JSON object.
struct FieldReader {
  const Json& obj;
  const std::string& path;
  ReadContext& ctx;
  bool ok = true;
  template <class T>
  void operator()(const char* key, T& member) {
    if (!ok) return;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return;
    ok = ReadValue(*it, member, Child(path, key), ctx);
  }
};

inline std::string Is(const Json& j) { return std::string("but is ") + j.type_name(); }

template <class T>
bool ReadValue(const Json& j, T& out, const std::string& path, ReadContext& ctx) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return ctx.Fail(path, "should be true or false " + Is(j));
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    double d;
    if (j.is_number_integer()) {
      int64_t i = j.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                                         : j.get<int64_t>();
      if (i < INT32_MIN || i > INT32_MAX) return ctx.Fail(path, "is out of the range of an integer");
      out = static_cast<int32_t>(i);
      return true;
    }
    if (!j.is_number_float()) return ctx.Fail(path, "should be an integer " + Is(j));
    d = j.get<double>();
    if (d != std::floor(d)) return ctx.Fail(path, "should be an integer but is " + j.dump());
    if (d < INT32_MIN || d > INT32_MAX) return ctx.Fail(path, "is out of the range of an integer");
    out = static_cast<int32_t>(d);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    if (!j.is_number()) return ctx.Fail(path, "should be a number " + Is(j));
    double d = j.get<double>();
    if (!std::isfinite(static_cast<float>(d))) return ctx.Fail(path, "is out of the range of a number");
    out = static_cast<float>(d);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return ctx.Fail(path, "should be a string " + Is(j));
    out = j.get<std::string>();
    return true;
  } else if constexpr (requires {
                         out.path;
                         out.empty();
                       }) {  // AssetRef
    if (!j.is_string()) return ctx.Fail(path, "should be a resource path (a string) " + Is(j));
    out.path = j.get<std::string>();
    return true;
  } else if constexpr (std::is_same_v<T, Color>) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
      return ctx.Fail(path, "should be a colour [r, g, b] or [r, g, b, a] " + Is(j));
    float c[4] = {0, 0, 0, 1};
    for (size_t n = 0; n < j.size(); ++n)
      if (!ReadValue(j[n], c[n], path + "[" + std::to_string(n) + "]", ctx)) return false;
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    const auto& names = EnumNames<T>::Get();
    if (j.is_string()) {
      for (const auto& [name, value] : names)
        if (j.get<std::string>() == name) return out = value, true;
      return ctx.Fail(path, "names no member: " + j.dump());
    }
    if (j.is_number_integer()) {
      for (const auto& [name, value] : names)
        if (j.get<int64_t>() == static_cast<int64_t>(value)) return out = value, true;
      return ctx.Fail(path, "has no member numbered " + j.dump());
    }
    return ctx.Fail(path, "should be a member name or number " + Is(j));
  } else if constexpr (requires {
                         typename T::value_type;
                         out.push_back(typename T::value_type{});
                       }) {
    if (!j.is_array()) return ctx.Fail(path, "should be an array " + Is(j));
    T items;
    items.reserve(j.size());
    for (size_t n = 0; n < j.size(); ++n) {
      typename T::value_type item{};
      if (!ReadValue(j[n], item, path + "[" + std::to_string(n) + "]", ctx)) return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else {
    static_assert(Record<T>, "no JSON form for this field type");
    if (!j.is_object()) return ctx.Fail(path, "should be an object " + Is(j));
    KeyLister lister;
    out.Fields(lister);
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : lister.keys)
        if (it.key() == k) {
          known = true;
          break;
        }
      if (!known) return ctx.Fail(Child(path, it.key().c_str()), "is not a field of this record");
    }
    FieldReader reader{j, path, ctx};
    out.Fields(reader);
    return reader.ok;
  }
}

}  // namespace config
}  // namespace ib
