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
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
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

/// Numeric view of a field for animation curves: bool, int, float, Vector2,
/// Vector3, Color and Rect fields expose their components as floats.
template <class V>
struct NumericField {
  static constexpr int count = 0;
  static void Get(const V&, float*) {}
  static void Set(V&, const float*) {}
};
template <>
struct NumericField<float> {
  static constexpr int count = 1;
  static void Get(const float& v, float* o) { o[0] = v; }
  static void Set(float& v, const float* i) { v = i[0]; }
};
template <>
struct NumericField<int> {
  static constexpr int count = 1;
  static void Get(const int& v, float* o) { o[0] = static_cast<float>(v); }
  static void Set(int& v, const float* i) { v = static_cast<int>(i[0]); }
};
template <>
struct NumericField<bool> {
  static constexpr int count = 1;
  static void Get(const bool& v, float* o) { o[0] = v ? 1.0f : 0.0f; }
  static void Set(bool& v, const float* i) { v = i[0] > 0.5f; }
};
template <>
struct NumericField<Vector2> {
  static constexpr int count = 2;
  static void Get(const Vector2& v, float* o) { o[0] = v.x, o[1] = v.y; }
  static void Set(Vector2& v, const float* i) { v = {i[0], i[1]}; }
};
template <>
struct NumericField<Vector3> {
  static constexpr int count = 3;
  static void Get(const Vector3& v, float* o) { o[0] = v.x, o[1] = v.y, o[2] = v.z; }
  static void Set(Vector3& v, const float* i) { v = {i[0], i[1], i[2]}; }
};
template <>
struct NumericField<Color> {
  static constexpr int count = 4;
  static void Get(const Color& v, float* o) { o[0] = v.r, o[1] = v.g, o[2] = v.b, o[3] = v.a; }
  static void Set(Color& v, const float* i) { v = {i[0], i[1], i[2], i[3]}; }
};

struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const Json&, LoadContext&, std::string& err)> read;
  std::function<void(Component& dst, const Component& src)> copy;
  std::function<void(Component&, const RefRemap&)> remap;
  /// Number of floats in the numeric view (0: not numeric), and its accessors.
  int numericCount = 0;
  std::function<void(const Component&, float*)> getNumbers;
  std::function<void(Component&, const float*)> setNumbers;
};

class ComponentRegistry {
 public:
  /// A registered field of a type (base types included), or null.
  static const FieldInfo* FindField(const ComponentType& type, const std::string& field);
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
    FieldInfo info;
    info.name = name;
    info.read = [member](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
      return FieldTraits<M>::Read(j, static_cast<T&>(c).*member, ctx, err);
    };
    info.copy = [member](Component& d, const Component& s) {
      static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
    };
    info.remap = [member](Component& c, const RefRemap& m) { FieldTraits<M>::Remap(static_cast<T&>(c).*member, m); };
    out_.push_back(std::move(info));
    if constexpr (NumericField<M>::count > 0) {
      FieldInfo& f = out_.back();
      f.numericCount = NumericField<M>::count;
      f.getNumbers = [member](const Component& c, float* o) {
        NumericField<M>::Get(static_cast<const T&>(c).*member, o);
      };
      f.setNumbers = [member](Component& c, const float* i) { NumericField<M>::Set(static_cast<T&>(c).*member, i); };
    }
    return *this;
  }

  /// An enumeration written by name in files.
  template <class E, class C>
  ComponentFields& Enum(const char* name, E C::*member, std::vector<std::pair<std::string, E>> names) {
    FieldInfo info;
    info.name = name;
    info.read = [member, names](Component& c, const Json& j, LoadContext&, std::string& err) {
      if (!j.is_string()) return err = "expected an enumeration name", false;
      for (auto& [n, v] : names)
        if (n == j.get<std::string>()) return static_cast<T&>(c).*member = v, true;
      err = "unknown name '" + j.get<std::string>() + "'";
      return false;
    };
    info.copy = [member](Component& d, const Component& s) {
      static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
    };
    out_.push_back(std::move(info));
    return *this;
  }

  /// A field read by custom code (and copied by `copy`, if given).
  ComponentFields& Custom(const char* name, std::function<bool(T&, const Json&, LoadContext&, std::string&)> read,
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

  /// A method that animation events and SendMessage can call by name:
  /// void(), void(int), void(float) or void(const std::string&).
  template <class C, class... P>
  ComponentFields& Method(const char* name, void (C::*fn)(P...)) {
    static_assert(std::is_base_of_v<C, T>);
    static_assert(sizeof...(P) <= 1, "methods take at most one parameter");
    type_.methods.emplace_back(name, [fn](Component& c, const std::string& arg) {
      T& t = static_cast<T&>(c);
      if constexpr (sizeof...(P) == 0) {
        (t.*fn)();
      } else {
        using A = std::decay_t<std::tuple_element_t<0, std::tuple<P...>>>;
        if constexpr (std::is_same_v<A, std::string>)
          (t.*fn)(arg);
        else if constexpr (std::is_same_v<A, int>)
          (t.*fn)(static_cast<int>(std::strtol(arg.c_str(), nullptr, 10)));
        else if constexpr (std::is_same_v<A, float>)
          (t.*fn)(std::strtof(arg.c_str(), nullptr));
        else
          static_assert(sizeof(A) == 0, "unsupported method parameter");
      }
    });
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
