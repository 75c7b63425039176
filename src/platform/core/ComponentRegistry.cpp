/*
 * Keeps the table of component types by name, and turns text into typed values and calls. Types
 * enter through Add and are looked up through Find. The JSON readers report bad input with false
 * and a message in err, and SendMessage uses a type's method list to call a named method on an
 * object's components.
 */
#include "platform/ComponentRegistry.h"

#include <map>

#include "platform/Log.h"

namespace ib {
namespace {
// A function-local static, so the table exists even when a static registration in another source
// file runs first.
std::map<std::string, const ComponentType*>& Table() {
  static std::map<std::string, const ComponentType*> m;
  return m;
}
}  // namespace

const ComponentType* ComponentRegistry::Find(const std::string& name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

// The table keeps the pointer, so type must outlive it. A second type with the same name replaces
// the first.
void ComponentRegistry::Add(ComponentType& type, const std::string& name) {
  type.name = name;
  Table()[name] = &type;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, t] : Table()) out.push_back(n);
  return out;
}

namespace detail {

// out needs room for maxCount floats. Elements missing from a shorter array keep the caller's
// values, and a failure part way leaves the earlier ones written.
bool ReadNumbers(const Json& j, float* out, int minCount, int maxCount, std::string& err) {
  if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > maxCount) {
    err = minCount == maxCount
              ? "expected an array of " + std::to_string(minCount) + " numbers"
              : "expected an array of " + std::to_string(minCount) + " to " + std::to_string(maxCount) + " numbers";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return err = "element " + std::to_string(i) + " is not a number", false;
    out[i] = j[i].get<float>();
  }
  return true;
}

GameObject* ResolvePath(GameObject* root, const std::string& path) {
  if (!root) return nullptr;
  return root->FindChild(path);
}

}  // namespace detail

bool FieldTraits<Color>::Read(const Json& j, Color& v, LoadContext&, std::string& err) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return err = "expected #RRGGBB or #RRGGBBAA", false;
    if (s[0] != '#') return err = "expected #RRGGBB or #RRGGBBAA", false;
    // Alpha starts at 255 for the short form: "#FF8000" fills in 255, 128 and 0 and gives about
    // (1, 0.5, 0, 1).
    unsigned vals[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < s.size() / 2 + 1 && 1 + i * 2 < s.size(); ++i) {
      std::string byte = s.substr(1 + i * 2, 2);
      char* end = nullptr;
      unsigned long x = std::strtoul(byte.c_str(), &end, 16);
      if (*end) return err = "bad hex colour '" + s + "'", false;
      vals[i] = static_cast<unsigned>(x);
    }
    v = {vals[0] / 255.0f, vals[1] / 255.0f, vals[2] / 255.0f, vals[3] / 255.0f};
    return true;
  }
  float f[4] = {1, 1, 1, 1};
  if (!detail::ReadNumbers(j, f, 3, 4, err)) return false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace ib

namespace ib {
const FieldInfo* ComponentRegistry::FindField(const ComponentType& type, const std::string& field) {
  const FieldInfo* found = nullptr;
  ForEachField(type, [&](const FieldInfo& f) {
    // There is no early exit, so the last field visited under this name wins.
    if (f.name == field) found = &f;
  });
  return found;
}
}  // namespace ib

namespace ib {
namespace {
const std::function<void(Component&, const std::string&)>* FindMethod(const ComponentType& t, const std::string& n) {
  // The type's own methods come before its bases, so a derived type's method hides one of the same
  // name.
  for (auto& [name, fn] : t.methods)
    if (name == n) return &fn;
  for (const ComponentType* b : t.bases)
    if (auto* f = FindMethod(*b, n)) return f;
  return nullptr;
}
}  // namespace

int SendMessage(GameObject* go, const std::string& name, const std::string& arg) {
  if (!go) return 0;
  int n = 0;
  // Held as Refs because a called method may destroy components in the list; those are skipped.
  std::vector<Ref<Component>> comps;
  for (auto& c : go->components()) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    if (!c) continue;
    if (auto* fn = FindMethod(c->type(), name)) {
      (*fn)(*c, arg);
      ++n;
    }
  }
  return n;
}
}  // namespace ib
