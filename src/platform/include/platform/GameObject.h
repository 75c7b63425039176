#pragma once
// Scene objects, their transforms and the component base with the lifecycle
// callbacks. Objects are owned by their parent (or by the scene when they are
// roots, or by a prefab when they are templates); components by their object.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace ib {

class GameObject;
class Component;
class Collider2D;
struct Collision2D;
struct ComponentType;
class Engine;
struct Coroutine;

/// Position, Euler rotation (z is the one a 2D scene uses) and scale, local
/// to the parent. World values are derived through the parent chain.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  /// A descendant by path of names ("boy/root"); null when missing.
  Transform* Find(const std::string& path) const;
  Transform* root() const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();

  Vector3 localPosition;
  Vector3 localEulerAngles;
  Vector3 localScale{1, 1, 1};

  /// World position in world units.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  /// World z rotation in degrees (the sum of the chain's z angles).
  Vector3 eulerAngles() const;
  void SetEulerAngles(Vector3 world);
  Vector3 lossyScale() const;
  void SetLocalPosition(Vector3 p) { localPosition = p; }
  void SetLocalScale(Vector3 s) { localScale = s; }
  void SetLocalEulerAngles(Vector3 e) { localEulerAngles = e; }

  /// Local to world as a 2D affine map (z rotation, x/y scale).
  Affine2 localToWorld() const;
  Affine2 worldToLocal() const { return localToWorld().Inverse(); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const;
  Vector3 InverseTransformDirection(Vector3 world) const;
  /// The object's local x and y axes in world space (unit length).
  Vector3 right() const;
  Vector3 up() const;
  void Translate(Vector3 delta) { SetPosition(position() + delta); }
  void Rotate(Vector3 eulerDelta) { localEulerAngles = localEulerAngles + eulerDelta; }

 private:
  GameObject* owner_;
};

/// Layout data for UI widgets and level pieces that need a size.
struct RectTransform {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};
  Vector2 pivot{0.5f, 0.5f};
};

class GameObject final : public Object {
 public:
  /// Makes an active object under `parent` (a scene root when null) in the
  /// current engine's scene. The scene owns it.
  static GameObject* Create(const std::string& name = "GameObject", GameObject* parent = nullptr);
  /// Makes a free template object that is in no scene (prefabs are built so).
  static std::unique_ptr<GameObject> CreateTemplate(const std::string& name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform* transform() { return &transform_; }
  const Transform* transform() const { return &transform_; }
  RectTransform* rect() const { return rect_.get(); }
  RectTransform* AddRect();

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(const std::string& t) const { return tag == t; }
  bool inScene() const { return inScene_; }

  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  /// A descendant by a path of names separated by '/'.
  GameObject* FindChild(const std::string& path) const;
  /// The path of names from the topmost ancestor, for messages.
  std::string Path() const;

  template <class T, class... A>
  T* AddComponent(A&&... args);
  Component* AddComponentOfType(const ComponentType& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Changes whenever a component is added to or removed from this object.
  unsigned componentsVersion() const { return componentsVersion_; }
  /// As GetComponents / GetComponentsInChildren, adding to `out`.
  template <class T>
  void AppendComponents(std::vector<T*>& out) const;
  template <class T>
  void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// Calls `fn(T*)` on each live component of type T in order, building no
  /// list (for per-frame passes); `fn` must not add or remove components.
  template <class T, class F>
  void ForEachComponent(F&& fn) const;

  /// Finds an active object in the scene by name, or by path from a root ("boy/root").
  static GameObject* Find(const std::string& nameOrPath);
  static GameObject* FindWithTag(const std::string& tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  explicit GameObject(std::string n);
  void AttachComponent(std::unique_ptr<Component> c);

  Transform transform_{this};
  std::unique_ptr<RectTransform> rect_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  unsigned componentsVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool wasActive_ = false;  // destruction callbacks run only for objects that were active
  bool destroying_ = false;
};

/// Base of every component. Override the callbacks the component needs; the
/// frame loop calls only the ones a type overrides.
class Component : public Object {
 public:
  ~Component() override;
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return gameObject_->transform(); }
  const std::string& name() const { return gameObject_->name; }
  bool CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }
  const ComponentType& type() const { return *type_; }
  const ComponentType* typePtr() const { return type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy() && !destroyed_; }

  template <class T>
  T* GetComponent() const {
    return gameObject_->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
  }

  /// Runs a coroutine owned by this component: it ends with the component's
  /// object (destroyed or deactivated). Write coroutines as member functions,
  /// never as lambdas with captures.
  void StartCoroutine(Coroutine co);
  void StopAllCoroutines();

  // Lifecycle callbacks, in the engine's order.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool focus) {}
  virtual void OnApplicationPause(bool pause) {}
  // Physics events; a disabled component still receives them.
  virtual void OnTriggerEnter2D(Collider2D* other) {}
  virtual void OnTriggerStay2D(Collider2D* other) {}
  virtual void OnTriggerExit2D(Collider2D* other) {}
  virtual void OnCollisionEnter2D(const Collision2D& c) {}
  virtual void OnCollisionStay2D(const Collision2D& c) {}
  virtual void OnCollisionExit2D(const Collision2D& c) {}
  /// Called on a fresh copy after `Instantiate` copied the fields, before any
  /// callback; components with derived state rebuild it here.
  virtual void OnCloned(const Component& original) {}

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool on_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;
  int slot_[3] = {-1, -1, -1};  // places in the engine's fixed/update/late lists
  int coroutines_ = 0;
};

/// Which callbacks a type overrides, found at compile time.
struct CallbackFlags {
  bool fixedUpdate = false, update = false, lateUpdate = false;
};

template <class T>
constexpr CallbackFlags CallbacksOf() {
  return {!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>,
          !std::is_same_v<decltype(&T::Update), void (Component::*)()>,
          !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>};
}

/// What the engine knows of a component type: how to make one, which
/// callbacks it has, and (once registered) its name and authored fields.
struct FieldInfo;
struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  CallbackFlags callbacks;
  std::vector<FieldInfo>* fields = nullptr;  // owned by the registry; null until registered
  std::vector<const ComponentType*> bases;   // registered base types whose fields come first
  /// Methods callable by name (animation events, messages); the argument is
  /// the event's text, converted to the method's parameter type.
  std::vector<std::pair<std::string, std::function<void(Component&, const std::string&)>>> methods;
  /// Answers of "is a component of this type a T", one slot per asked type
  /// (see CastSlot): lookups by type then cost no walk of the class tree.
  struct Cast {
    int8_t state = 0;  // 0 not asked yet, 1 not a T, 2 a T at `offset` bytes
    std::ptrdiff_t offset = 0;
  };
  mutable std::vector<Cast> casts;
};

/// A process-wide slot number per target type of a component lookup.
int NewCastSlot();
template <class T>
int CastSlot() {
  static const int slot = NewCastSlot();
  return slot;
}

namespace detail {
// The first ask of a type for T (or a component without a type record):
// dynamic_cast answers, and the type keeps the answer. Out of line, so that
// the cached answer below stays small enough to inline.
template <class T>
[[gnu::noinline]] T* ComponentAsFirst(Component* c) {
  const ComponentType* type = c->typePtr();
  if (!type) return dynamic_cast<T*>(c);
  const size_t slot = static_cast<size_t>(CastSlot<T>());
  if (slot >= type->casts.size()) type->casts.resize(slot + 1);
  ComponentType::Cast& e = type->casts[slot];
  T* t = dynamic_cast<T*>(c);
  e.state = t ? 2 : 1;
  e.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
  return t;
}
}  // namespace detail

/// `dynamic_cast<T*>(c)` for a component, answered from its type's cache
/// after the first ask. A type record stands for exactly one class, so the
/// answer and the pointer adjustment hold for every component of it.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_base_of_v<T, Component>) {
    return c;
  } else {
    if (const ComponentType* type = c->typePtr()) {
      const size_t slot = static_cast<size_t>(CastSlot<T>());
      if (slot < type->casts.size()) {
        const ComponentType::Cast& e = type->casts[slot];
        if (e.state == 2) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + e.offset);
        if (e.state == 1) return nullptr;
      }
    }
    return detail::ComponentAsFirst<T>(c);
  }
}
/// Calls a method registered under `name` on every component of `go` that has
/// one (base types included); returns how many were called.
int SendMessage(GameObject* go, const std::string& name, const std::string& arg = "");
/// Calls `fn` for every authored field of the type, base types' fields first.
void ForEachField(const ComponentType& type, const std::function<void(const FieldInfo&)>& fn);

template <class T>
ComponentType& TypeRecord() {
  static ComponentType type = [] {
    ComponentType t;
    t.name = typeid(T).name();
    if constexpr (std::is_default_constructible_v<T>) t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.callbacks = CallbacksOf<T>();
    return t;
  }();
  return type;
}
template <class T>
const ComponentType& TypeOf() {
  return TypeRecord<T>();
}

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T* raw = c.get();
  static_cast<Component*>(raw)->type_ = &TypeOf<T>();
  AttachComponent(std::move(c));
  return raw;
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (T* t = ComponentAs<T>(c.get())) return t;
  return nullptr;
}

template <class T>
void GameObject::AppendComponents(std::vector<T*>& out) const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (T* t = ComponentAs<T>(c.get())) out.push_back(t);
}

template <class T, class F>
void GameObject::ForEachComponent(F&& fn) const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (T* t = ComponentAs<T>(c.get())) fn(t);
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  AppendComponents(out);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (auto& ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && inScene_) return;
  AppendComponents(out);
  for (auto& ch : children_) ch->AppendComponentsInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  AppendComponentsInChildren(out, includeInactive);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const GameObject* g = this; g; g = g->parent_) {
    if (!includeInactive && !g->activeInHierarchy_ && g->inScene_) continue;
    if (T* t = g->GetComponent<T>()) return t;
  }
  return nullptr;
}

}  // namespace ib
