#pragma once
// The component registry: maps the type names used in prefab files to
// factories and to the authored fields each type reads. Register a component
// next to its class, in its .cpp:
//
//   static ib::RegisterComponent<Ball> reg("Ball", [](auto& f) {
//     f.Field("speed", &Ball::speed);
//     f.Enum("dir", &Ball::dir, {{"LEFT", Dir::LEFT}, {"RIGHT", Dir::RIGHT}});
//   });
//
// Registered fields are also what Instantiate copies into a clone. A field
// type gets prefab support by a FieldTraits specialisation (see below).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Resources.h"

namespace ib {

using Json = nlohmann::json;

/// Where a prefab is being read, for error messages, and the references to
/// resolve once the whole tree exists.
struct LoadContext {
  std::string file;
  std::string objectPath;
  GameObject* root = nullptr;  // paths in references start here
  std::vector<std::function<bool(std::string& error)>> fixups;
  std::string Where(const std::string& field) const {
    return file + ": object '" + objectPath + "': field '" + field + "'";
  }
};

/// Replaces references into a copied tree by references into the copy.
using RefRemap = std::function<Object*(Object*)>;

template <class V, class Enable = void>
struct FieldTraits;  // specialise: static bool Read(const Json&, V&, LoadContext&, std::string& err);
                     //             static void Remap(V&, const RefRemap&);

namespace detail {
bool ReadNumbers(const Json& j, float* out, int minCount, int maxCount, std::string& err);
GameObject* ResolvePath(GameObject* root, const std::string& path);
}  // namespace detail

template <>
struct FieldTraits<bool> {
  static bool Read(const Json& j, bool& v, LoadContext&, std::string& err) {
    if (!j.is_boolean()) return err = "expected true or false", false;
    v = j.get<bool>();
    return true;
  }
  static void Remap(bool&, const RefRemap&) {}
};
template <>
struct FieldTraits<int> {
  static bool Read(const Json& j, int& v, LoadContext&, std::string& err) {
    if (!j.is_number_integer()) return err = "expected an integer", false;
    v = j.get<int>();
    return true;
  }
  static void Remap(int&, const RefRemap&) {}
};
template <>
struct FieldTraits<float> {
  static bool Read(const Json& j, float& v, LoadContext&, std::string& err) {
    if (!j.is_number()) return err = "expected a number", false;
    v = j.get<float>();
    return true;
  }
  static void Remap(float&, const RefRemap&) {}
};
template <>
struct FieldTraits<std::string> {
  static bool Read(const Json& j, std::string& v, LoadContext&, std::string& err) {
    if (!j.is_string()) return err = "expected a string", false;
    v = j.get<std::string>();
    return true;
  }
  static void Remap(std::string&, const RefRemap&) {}
};
template <>
struct FieldTraits<Vector2> {
  static bool Read(const Json& j, Vector2& v, LoadContext&, std::string& err) {
    float f[2];
    if (!detail::ReadNumbers(j, f, 2, 2, err)) return false;
    v = {f[0], f[1]};
    return true;
  }
  static void Remap(Vector2&, const RefRemap&) {}
};
template <>
struct FieldTraits<Vector3> {
  static bool Read(const Json& j, Vector3& v, LoadContext&, std::string& err) {
    float f[3] = {0, 0, 0};
    if (!detail::ReadNumbers(j, f, 2, 3, err)) return false;
    v = {f[0], f[1], f[2]};
    return true;
  }
  static void Remap(Vector3&, const RefRemap&) {}
};
/// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
  static bool Read(const Json& j, Color& v, LoadContext&, std::string& err);
  static void Remap(Color&, const RefRemap&) {}
};
/// Rectangles: [x, y, width, height].
template <>
struct FieldTraits<Rect> {
  static bool Read(const Json& j, Rect& v, LoadContext&, std::string& err) {
    float f[4];
    if (!detail::ReadNumbers(j, f, 4, 4, err)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  static void Remap(Rect&, const RefRemap&) {}
};
template <class E>
struct FieldTraits<std::vector<E>> {
  static bool Read(const Json& j, std::vector<E>& v, LoadContext& ctx, std::string& err) {
    if (!j.is_array()) return err = "expected an array", false;
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!FieldTraits<E>::Read(j[i], v[i], ctx, err)) {
        err = "element " + std::to_string(i) + ": " + err;
        return false;
      }
    }
    return true;
  }
  static void Remap(std::vector<E>& v, const RefRemap& m) {
    for (auto& e : v) FieldTraits<E>::Remap(e, m);
  }
};
/// A reference to an object of the same file, by path from its root.
template <>
struct FieldTraits<Ref<GameObject>> {
  static bool Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return err = "expected an object path or null", false;
    std::string path = j.get<std::string>();
    GameObject* root = ctx.root;
    Ref<GameObject>* slot = &v;
    ctx.fixups.push_back([root, path, slot](std::string& e) {
      GameObject* g = detail::ResolvePath(root, path);
      if (!g) return e = "no object at path '" + path + "'", false;
      *slot = g;
      return true;
    });
    return true;
  }
  static void Remap(Ref<GameObject>& v, const RefRemap& m) {
    if (v.raw()) v = static_cast<GameObject*>(m(v.raw()));
  }
};
/// A reference to a component of type C on an object of the same file.
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static bool Read(const Json& j, Ref<C>& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return err = "expected an object path or null", false;
    std::string path = j.get<std::string>();
    GameObject* root = ctx.root;
    Ref<C>* slot = &v;
    ctx.fixups.push_back([root, path, slot](std::string& e) {
      GameObject* g = detail::ResolvePath(root, path);
      if (!g) return e = "no object at path '" + path + "'", false;
      C* c = g->GetComponent<C>();
      if (!c) return e = "object '" + path + "' has no such component", false;
      *slot = c;
      return true;
    });
    return true;
  }
  static void Remap(Ref<C>& v, const RefRemap& m) {
    if (v.raw()) v = static_cast<C*>(static_cast<Component*>(m(static_cast<Component*>(v.raw()))));
  }
};
/// A resource by path, loaded through Resources.
template <class R>
struct FieldTraits<std::shared_ptr<R>> {
  static bool Read(const Json& j, std::shared_ptr<R>& v, LoadContext&, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return err = "expected a resource path or null", false;
    v = Resources::Load<R>(j.get<std::string>());
    if (!v) return err = "cannot load resource '" + j.get<std::string>() + "'", false;
    return true;
  }
  static void Remap(std::shared_ptr<R>&, const RefRemap&) {}
};

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const Json&, LoadContext&, std::string& err)> read;
  std::function<void(Component& dst, const Component& src)> copy;
  std::function<void(Component&, const RefRemap&)> remap;
};

class ComponentRegistry {
 public:
  static const ComponentType* Find(const std::string& name);
  static void Add(ComponentType& type, const std::string& name);
  static std::vector<std::string> Names();
};

template <class T>
class ComponentFields {
 public:
  ComponentFields(std::vector<FieldInfo>& out, ComponentType& type) : out_(out), type_(type) {}

  template <class M, class C>
  ComponentFields& Field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the component or a base");
    out_.push_back(FieldInfo{
        name,
        [member](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
          return FieldTraits<M>::Read(j, static_cast<T&>(c).*member, ctx, err);
        },
        [member](Component& d, const Component& s) {
          static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
        },
        [member](Component& c, const RefRemap& m) { FieldTraits<M>::Remap(static_cast<T&>(c).*member, m); }});
    return *this;
  }

  /// An enumeration written by name in files.
  template <class E, class C>
  ComponentFields& Enum(const char* name, E C::*member, std::vector<std::pair<std::string, E>> names) {
    out_.push_back(FieldInfo{
        name,
        [member, names](Component& c, const Json& j, LoadContext&, std::string& err) {
          if (!j.is_string()) return err = "expected an enumeration name", false;
          for (auto& [n, v] : names)
            if (n == j.get<std::string>()) return static_cast<T&>(c).*member = v, true;
          err = "unknown name '" + j.get<std::string>() + "'";
          return false;
        },
        [member](Component& d, const Component& s) {
          static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
        },
        {}});
    return *this;
  }

  /// A field read by custom code (and copied by `copy`, if given).
  ComponentFields& Custom(const char* name,
                          std::function<bool(T&, const Json&, LoadContext&, std::string&)> read,
                          std::function<void(T&, const T&)> copy = {}) {
    FieldInfo f;
    f.name = name;
    f.read = [read](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
      return read(static_cast<T&>(c), j, ctx, err);
    };
    if (copy) f.copy = [copy](Component& d, const Component& s) { copy(static_cast<T&>(d), static_cast<const T&>(s)); };
    out_.push_back(std::move(f));
    return *this;
  }

  /// Takes over every field registered for a base component type.
  template <class B>
  ComponentFields& Inherit() {
    static_assert(std::is_base_of_v<B, T>);
    type_.bases.push_back(&TypeRecord<B>());
    return *this;
  }

 private:
  std::vector<FieldInfo>& out_;
  ComponentType& type_;
};

/// Registers T under `name` at start-up (a static object next to the class).
template <class T>
struct RegisterComponent {
  explicit RegisterComponent(const char* name, std::function<void(ComponentFields<T>&)> fields = {}) {
    ComponentType& type = TypeRecord<T>();
    static std::vector<FieldInfo> storage;
    ComponentFields<T> f(storage, type);
    if (fields) fields(f);
    type.fields = &storage;
    ComponentRegistry::Add(type, name);
  }
};

}  // namespace ib
