/*
 * Builds and edits the object tree: objects own their children and components, parent links are
 * raw pointers, and roots belong to the current Engine. Transforms store only local values and
 * work out world values by walking up the parents on each call, so nothing needs refreshing after
 * a move. The active state has two parts, an object's own flag and the state of its whole chain,
 * and changes to the second go through the Engine's ActivateTree and DeactivateTree. Objects
 * outside the scene change their flags and components without the engine being told.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/ComponentRegistry.h"
#include "platform/Coroutine.h"
#include "platform/Engine.h"

namespace ib {

// ---- Transform -------------------------------------------------------------

Transform* Transform::parent() const { return owner_->parent_ ? owner_->parent_->transform() : nullptr; }

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  owner_->SetParent(p ? p->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return static_cast<int>(owner_->children_.size()); }

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return owner_->children_[i]->transform();
}

Transform* Transform::Find(const std::string& path) const {
  GameObject* g = owner_->FindChild(path);
  return g ? g->transform() : nullptr;
}

Transform* Transform::root() const {
  const GameObject* g = owner_;
  while (g->parent_) g = g->parent_;
  return const_cast<GameObject*>(g)->transform();
}

int Transform::GetSiblingIndex() const {
  auto* list = owner_->parent_ ? &owner_->parent_->children_ : nullptr;
  if (!list) {
    // A root's index is its place in the engine's root list; a parentless object outside the scene
    // is in no list and reports 0.
    if (!owner_->inScene_) return 0;
    auto& roots = Engine::Current()->roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == owner_) return static_cast<int>(i);
    return 0;
  }
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == owner_) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  // Roots are not reordered.
  if (!owner_->parent_) return;
  auto& list = owner_->parent_->children_;
  int cur = GetSiblingIndex();
  // The index is the final place, with size - 1 the highest. Moving A to 2 in A B C D first leaves
  // B C D, then gives B C A D.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto item = std::move(list[cur]);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + index, std::move(item));
}

// SetSiblingIndex clamps the huge index to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// The parent's matrix stands on the left, so a point passes through the local transform first and
// the root's last. Only x, y and the z rotation take part; depth is handled apart in position().
Affine2 Transform::localToWorld() const {
  Affine2 local = Affine2::TRS({localPosition.x, localPosition.y}, localEulerAngles.z, {localScale.x, localScale.y});
  if (!owner_->parent_) return local;
  return owner_->parent_->transform()->localToWorld() * local;
}

Vector3 Transform::position() const {
  Vector2 p =
      owner_->parent_ ? owner_->parent_->transform()->localToWorld().Apply(localPosition) : Vector2(localPosition);
  float z = localPosition.z;
  // Depth is a plain sum up the chain, untouched by rotation or scale: local z 3 under a parent at
  // z 2 gives 5.
  for (const GameObject* g = owner_->parent_; g; g = g->parent_) z += g->transform()->localPosition.z;
  return {p.x, p.y, z};
}

void Transform::SetPosition(Vector3 world) {
  if (!owner_->parent_) {
    localPosition = world;
    return;
  }
  const Transform* pt = owner_->parent_->transform();
  Vector2 l = pt->worldToLocal().Apply(world);
  // Undoes position(): x and y went through the parent's inverse matrix, and z loses the parent's
  // summed depth.
  localPosition = {l.x, l.y, world.z - pt->position().z};
}

Vector3 Transform::eulerAngles() const {
  Vector3 e = localEulerAngles;
  for (const GameObject* g = owner_->parent_; g; g = g->parent_) e = e + g->transform()->localEulerAngles;
  return e;
}

void Transform::SetEulerAngles(Vector3 world) {
  Vector3 pe = owner_->parent_ ? owner_->parent_->transform()->eulerAngles() : Vector3{};
  // Takes away the sum that eulerAngles() adds: under parents totalling 30 degrees, a world angle
  // of 90 is stored as 60.
  localEulerAngles = world - pe;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const GameObject* g = owner_->parent_; g; g = g->parent_) s = Vector3::Scale(s, g->transform()->localScale);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector2 p = localToWorld().Apply(local);
  return {p.x, p.y, position().z + local.z};
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector2 p = worldToLocal().Apply(world);
  return {p.x, p.y, world.z - position().z};
}

// Rotates by the summed z angle only, so position and scale have no effect and a vector keeps its
// length. At 90 degrees (1, 0) becomes (0, 1).
Vector3 Transform::TransformDirection(Vector3 local) const {
  float r = eulerAngles().z * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {c * local.x - s * local.y, s * local.x + c * local.y, local.z};
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const {
  float r = -eulerAngles().z * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {c * world.x - s * world.y, s * world.x + c * world.y, world.z};
}

Vector3 Transform::right() const { return TransformDirection({1, 0, 0}); }
Vector3 Transform::up() const { return TransformDirection({0, 1, 0}); }

// ---- GameObject ------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
  // Children first, then components, so that nothing sees a half-freed parent.
  children_.clear();
  components_.clear();
}

// Needs a current engine. The returned pointer does not own the object: the parent or the engine's
// root list does.
GameObject* GameObject::Create(const std::string& name, GameObject* parent) {
  std::unique_ptr<GameObject> go(new GameObject(name));
  GameObject* raw = go.get();
  Engine* e = Engine::Current();
  assert(e && "GameObject::Create needs a current engine");
  if (parent) {
    raw->parent_ = parent;
    // A child shares its parent's scene membership, so one built under a template stays out of the
    // scene too.
    raw->inScene_ = parent->inScene_;
    parent->children_.push_back(std::move(go));
    if (parent->activeInHierarchy_) e->ActivateTree(raw);
  } else {
    e->AddRoot(std::move(go));
  }
  return raw;
}

// Makes an object without a parent and without telling the engine; the caller owns it.
std::unique_ptr<GameObject> GameObject::CreateTemplate(const std::string& name) {
  return std::unique_ptr<GameObject>(new GameObject(name));
}

RectTransform* GameObject::AddRect() {
  if (!rect_) rect_ = std::make_unique<RectTransform>();
  return rect_.get();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // The flag is stored in any case, but the tree is switched only when the object is in the scene
  // and its parent chain is active.
  if (!inScene_) return;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  if (!parentActive) return;
  if (active)
    Engine::Current()->ActivateTree(this);
  else
    Engine::Current()->DeactivateTree(this);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Engine* e = Engine::Current();
  // World values must be read before the move, because they are computed through the old parent.
  Vector3 wp = transform_.position(), we = transform_.eulerAngles(), ws = transform_.lossyScale();

  // Holds ownership between the old list and the new one; erasing an entry that still owned this
  // object would delete it in mid-call.
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; });
    assert(it != list.end());
    self = std::move(*it);
    list.erase(it);
  } else {
    assert(inScene_ && "SetParent: a free template root is owned by its holder");
    auto& roots = const_cast<std::vector<std::unique_ptr<GameObject>>&>(e->roots());
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& c) { return c.get() == this; });
    assert(it != roots.end());
    self = std::move(*it);
    roots.erase(it);
  }
  // Compared with nowActive after the move, so the engine switches the tree only on a real change.
  bool wasActive = activeInHierarchy_;
  parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(self));
  else
    const_cast<std::vector<std::unique_ptr<GameObject>>&>(e->roots()).push_back(std::move(self));

  if (worldPositionStays) {
    transform_.SetPosition(wp);
    transform_.SetEulerAngles(we);
    Vector3 ps = newParent ? newParent->transform_.lossyScale() : Vector3::one();
    // The parent's scale is divided out: world scale 6 under a parent of 2 is stored as 3. A zero
    // parent scale cannot be divided by, so the world scale is then stored as it is.
    transform_.localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                             ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  bool nowActive = activeSelf_ && inScene_ && (newParent ? newParent->activeInHierarchy_ : true);
  if (wasActive && !nowActive) e->DeactivateTree(this);
  if (!wasActive && nowActive) e->ActivateTree(this);
}

// Resolves a slash path one segment per call. An empty path or "." means the object itself, and
// ".." steps to the parent, giving null at the top. Inactive children are found as well.
GameObject* GameObject::FindChild(const std::string& path) const {
  if (path.empty() || path == ".") return const_cast<GameObject*>(this);
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
  if (head == "..") return parent_ ? (rest.empty() ? parent_ : parent_->FindChild(rest)) : nullptr;
  for (auto& c : children_) {
    if (c->name != head) continue;
    if (rest.empty()) return c.get();
    // Siblings may share a name, so a dead end does not stop the search: for "A/B" a second A is
    // tried when the first has no B.
    if (GameObject* g = c->FindChild(rest)) return g;
  }
  return nullptr;
}

std::string GameObject::Path() const { return parent_ ? parent_->Path() + "/" + name : name; }

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  ++componentsVersion_;
  if (inScene_) Engine::Current()->OnComponentAttached(raw);
}

Component* GameObject::AddComponentOfType(const ComponentType& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  // Set before attaching, because AttachComponent may notify the engine at once.
  raw->type_ = &type;
  AttachComponent(std::move(c));
  return raw;
}

// Depth first, an object before its children. An inactive object hides its whole subtree.
static GameObject* FindByName(GameObject* g, const std::string& name) {
  if (!g->activeInHierarchy()) return nullptr;
  if (g->name == name) return g;
  for (auto& c : g->children())
    if (GameObject* f = FindByName(c.get(), name)) return f;
  return nullptr;
}

// With a slash, the first segment must name an active root and the object found must be active
// too; roots sharing a name are tried in turn. Without one, any active object in the scene can
// match by name.
GameObject* GameObject::Find(const std::string& nameOrPath) {
  Engine* e = Engine::Current();
  size_t slash = nameOrPath.find('/');
  if (slash != std::string::npos) {
    std::string head = nameOrPath.substr(0, slash);
    for (auto& r : e->roots()) {
      if (r->name != head || !r->activeInHierarchy()) continue;
      GameObject* g = r->FindChild(nameOrPath.substr(slash + 1));
      if (g && g->activeInHierarchy()) return g;
    }
    return nullptr;
  }
  for (auto& r : e->roots())
    if (GameObject* g = FindByName(r.get(), nameOrPath)) return g;
  return nullptr;
}

static void CollectTag(GameObject* g, const std::string& tag, std::vector<GameObject*>& out, bool first) {
  // With first set, one hit ends all further descent, so FindWithTag does not walk the rest of the
  // tree.
  if (!g->activeInHierarchy() || (first && !out.empty())) return;
  if (g->tag == tag) out.push_back(g);
  for (auto& c : g->children()) CollectTag(c.get(), tag, out, first);
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  for (auto& r : Engine::Current()->roots()) {
    CollectTag(r.get(), tag, out, true);
    if (!out.empty()) return out.front();
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  for (auto& r : Engine::Current()->roots()) CollectTag(r.get(), tag, out, false);
  return out;
}

// ---- Component -------------------------------------------------------------

int NewCastSlot() {
  // Hands out 0, 1, 2 and so on; the atomic increment keeps two threads from getting the same
  // slot.
  static std::atomic<int> next{0};
  return next++;
}

Component::~Component() = default;

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // The engine hears of the change only where it has an effect; otherwise just the flag is stored.
  if (gameObject_ && gameObject_->inScene_ && gameObject_->activeInHierarchy_ && !destroyed_)
    Engine::Current()->ComponentEnabledChanged(this);
}

void Component::StartCoroutine(Coroutine co) { Engine::Current()->AddCoroutine(this, std::move(co)); }

void Component::StopAllCoroutines() {
  if (coroutines_ > 0) Engine::Current()->StopCoroutines(this);
}

// Visits inherited fields before the type's own, so a caller that keeps the last match by name
// gets the type's own field.
void ForEachField(const ComponentType& type, const std::function<void(const FieldInfo&)>& fn) {
  for (const ComponentType* b : type.bases) ForEachField(*b, fn);
  if (type.fields)
    for (const FieldInfo& f : *type.fields) fn(f);
}

}  // namespace ib
