/*
 * Checks values in parsed JSON objects and keeps the first error as one line giving file, place
 * and cause. Each typed getter looks up a key, tests the value and writes to the caller's variable
 * only on success, so a default set beforehand survives a missing optional key. Failures go
 * through Fail, whose false result the getters return directly.
 */
#include "platform/FileReader.h"

#include <cmath>

namespace ib {
namespace {

std::string Quoted(const char* key) { return std::string("'") + key + "'"; }

template <class T>
bool ReadNonNegative(FileReader& r, const Json& o, const char* key, T& out, const std::string& where, bool required) {
  auto it = o.find(key);
  // The || reaches Fail only for a required key; a missing optional one is a success.
  if (it == o.end()) return !required || r.Fail(where, "missing " + Quoted(key));
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
    return r.Fail(where, Quoted(key) + " must be a number >= 0");
  out = it->get<T>();
  return true;
}

}  // namespace

bool FileReader::Fail(const std::string& where, const std::string& what) {
  // Only the first error is kept, so a caller may go on reading after a failure without losing its
  // cause.
  if (error_.empty()) error_ = file_ + ": " + (where.empty() ? "" : where + ": ") + what;
  return false;
}

std::string FileReader::Within(const std::string& outer, const std::string& inner) {
  if (outer.empty()) return inner;
  if (inner.empty()) return outer;
  return outer + " " + inner;
}

std::string FileReader::Stem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // The directory is already cut off, so a dot in a folder name does not count: "a.b/c.tar.gz"
  // gives "c.tar".
  if (size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
  return stem;
}

bool FileReader::Bool(const Json& o, const char* key, bool& out, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  if (!it->is_boolean()) return Fail(where, Quoted(key) + " must be true or false");
  out = it->get<bool>();
  return true;
}

bool FileReader::String(const Json& o, const char* key, std::string& out, const std::string& where, bool required) {
  auto it = o.find(key);
  if (it == o.end()) return !required || Fail(where, "missing " + Quoted(key));
  if (!it->is_string()) return Fail(where, Quoted(key) + " must be a string");
  out = it->get<std::string>();
  return true;
}

bool FileReader::Number(const Json& o, const char* key, float& out, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end()) return true;
  // Finiteness is tested after narrowing to float, so 1e39, a valid double but beyond float's
  // range, is refused.
  if (!it->is_number() || !std::isfinite(it->get<float>())) return Fail(where, Quoted(key) + " must be a number");
  out = it->get<float>();
  return true;
}

bool FileReader::NonNegative(const Json& o, const char* key, double& out, const std::string& where, bool required) {
  return ReadNonNegative(*this, o, key, out, where, required);
}

bool FileReader::NonNegative(const Json& o, const char* key, float& out, const std::string& where, bool required) {
  return ReadNonNegative(*this, o, key, out, where, required);
}

bool FileReader::FailName(const std::string& where, const char* key, const std::vector<const char*>& choices,
                          const Json& got) {
  std::string list;
  // Joins the choices as prose: three give "a, b or c", two give "a or b", one gives just "a".
  for (size_t i = 0; i < choices.size(); ++i)
    list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choices[i]);
  std::string found = got.is_string() ? "'" + got.get<std::string>() + "'" : got.dump();
  return Fail(where, Quoted(key) + " must be " + list + ", not " + found);
}

}  // namespace ib
