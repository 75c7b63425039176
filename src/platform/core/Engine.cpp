/*
 * Runs the game's scene: it owns the root objects and drives component callbacks, coroutines and
 * systems in the order set by Frame. New trees go through ActivateTree; TurnOn queues a first
 * Start, and RunPendingStarts then puts the component into the lists that RunList walks. Callbacks
 * may create or destroy objects in the middle of this, so the code walks by index, holds a Ref
 * across calls and leaves gaps in the lists until a walk is over.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "platform/ComponentRegistry.h"
#include "platform/Coroutine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Tween.h"

namespace ib {

namespace {
// Calls `fn` on each system of a snapshot, which the call keeps alive.
template <class F>
void EachSystem(const std::shared_ptr<const std::vector<EngineSystem*>>& systems, F&& fn) {
  for (EngineSystem* s : *systems) fn(s);
}
Engine* gCurrent = nullptr;
int gScreenW = 640, gScreenH = 1136;
}  // namespace

int Screen::width() { return gScreenW; }
int Screen::height() { return gScreenH; }
void Screen::SetSize(int w, int h) {
  gScreenW = w > 0 ? w : 1;
  gScreenH = h > 0 ? h : 1;
}

// One started coroutine chain. owner turns null when the component dies, while ownerRaw is only
// compared, never followed. The entry stays at a fixed heap address, because the running
// coroutine's promise points at wait.
struct Engine::CoroutineEntry {
  Ref<Component> owner;
  Component* ownerRaw;
  Coroutine::Handle root;  // owning
  Coroutine::Handle top;   // innermost running coroutine
  Wait wait;
  int startFrame = 0;
  bool dead = false;
  ~CoroutineEntry() {
    if (root) root.destroy();
  }
};

// Engines nest: the destructor puts the previous one back, so they must be destroyed in reverse
// order.
Engine::Engine() {
  previous_ = gCurrent;
  gCurrent = this;
  Input::Reset();
  MainThread::Reset();
  Tweens::KillAll();
}

Engine::~Engine() {
  // The scene goes first, while the systems still exist to hear OnObjectDestroyed and Current
  // still returns this engine to the callbacks.
  ClearScene();
  coroutines_.clear();
  systemsView_.reset();
  systems_.clear();
  Tweens::KillAll();
  gCurrent = previous_;
}

Engine* Engine::Current() { return gCurrent; }

// ---- lifecycle -------------------------------------------------------------

GameObject* Engine::AddRoot(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  // The whole tree is marked before activation, since ActivateTree passes over objects that are
  // not in the scene.
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->inScene_ = true;
    for (auto& c : g->children_) mark(c.get());
  };
  mark(raw);
  raw->parent_ = nullptr;
  roots_.push_back(std::move(go));
  ActivateTree(raw);
  return raw;
}

void Engine::OnComponentAttached(Component* c) {
  GameObject* go = c->gameObject_;
  if (!go->activeInHierarchy_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    // Its Awake may destroy it, or its object, at once.
    const Ref<Component> alive(c);
    c->Awake();
    if (!alive) return;
  }
  if (c->enabled_ && !c->on_ && go->activeInHierarchy_ && !c->destroyed_) TurnOn(c);
}

// A component gets Awake, once in its life, and then OnEnable before the next one's turn; the
// object's components come before its children. An object already active, or under an inactive
// parent, is left alone.
void Engine::ActivateTree(GameObject* go) {
  if (!go->activeSelf_ || go->activeInHierarchy_ || !go->inScene_ || go->destroying_) return;
  if (go->parent_ && !go->parent_->activeInHierarchy_) return;
  go->activeInHierarchy_ = true;
  go->wasActive_ = true;
  // A creation callback may destroy this object (or a parent) at once.
  const Ref<GameObject> alive(go);
  // By index and with the size read anew, because a callback may add components and move the
  // vector's storage.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->destroyed_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (!alive) return;
    }
    if (!go->activeInHierarchy_) return;  // a creation callback switched it off again
    if (c->enabled_ && !c->on_) {
      TurnOn(c);
      if (!alive) return;
    }
  }
  for (size_t i = 0; i < go->children_.size(); ++i) {
    ActivateTree(go->children_[i].get());
    if (!alive) return;
  }
}

// The flag falls before the callbacks run. Coroutines are stopped for good: switching the object
// on again does not resume them.
void Engine::DeactivateTree(GameObject* go) {
  if (!go->activeInHierarchy_) return;
  go->activeInHierarchy_ = false;
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->coroutines_ > 0) StopCoroutines(c);
    if (c->on_) TurnOff(c);
  }
  for (size_t i = 0; i < go->children_.size(); ++i) DeactivateTree(go->children_[i].get());
}

void Engine::ComponentEnabledChanged(Component* c) {
  if (c->enabled_ && !c->on_)
    TurnOn(c);
  else if (!c->enabled_ && c->on_)
    TurnOff(c);
}

// A component that has started rejoins the lists at once. A new one waits in pendingStarts_, so
// its Start comes before its first update; startQueued_ keeps a quick off and on from queuing it
// twice.
void Engine::TurnOn(Component* c) {
  c->on_ = true;
  if (c->started_) AddToLists(c);
  const Ref<Component> alive(c);
  c->OnEnable();
  if (!alive) return;  // it destroyed itself or its object at once
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStarts_.emplace_back(c);
  }
}

void Engine::TurnOff(Component* c) {
  c->on_ = false;
  RemoveFromLists(c);
  c->OnDisable();
}

// List 0 is FixedUpdate, 1 Update and 2 LateUpdate, as in RunList. slot_[k] is the component's
// index in list k, or negative if it is not there, which also stops a double entry.
void Engine::AddToLists(Component* c) {
  const CallbackFlags& f = c->type_->callbacks;
  bool want[3] = {f.fixedUpdate, f.update, f.lateUpdate};
  for (int k = 0; k < 3; ++k) {
    if (!want[k] || c->slot_[k] >= 0) continue;
    c->slot_[k] = static_cast<int>(lists_[k].size());
    lists_[k].push_back(c);
  }
}

// Leaves a null gap instead of erasing, so the indexes of a RunList in progress stay right.
void Engine::RemoveFromLists(Component* c) {
  for (int k = 0; k < 3; ++k) {
    if (c->slot_[k] < 0) continue;
    lists_[k][c->slot_[k]] = nullptr;
    c->slot_[k] = -1;
    listDirty_[k] = true;
  }
}

// Closes the gaps and keeps the order. From [A, null, B], B moves to index 1, its slot becomes 1
// and the list shrinks to 2. It must not run during a walk of the same list.
void Engine::CompactList(int k) {
  auto& l = lists_[k];
  size_t j = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    if (!l[i]) continue;
    l[i]->slot_[k] = static_cast<int>(j);
    l[j++] = l[i];
  }
  l.resize(j);
  listDirty_[k] = false;
}

void Engine::RunList(int k) {
  auto& l = lists_[k];
  // Fixed before the walk: components added by a callback get their first call in the next walk.
  const size_t n = l.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = l[i];
    if (!c) continue;
    if (k == 0)
      c->FixedUpdate();
    else if (k == 1)
      c->Update();
    else
      c->LateUpdate();
  }
  if (listDirty_[k]) CompactList(k);
}

void Engine::RunPendingStarts() {
  // A Start may enable further components; they form the next batch and start in this same call.
  while (!pendingStarts_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStarts_);
    for (auto& r : batch) {
      Component* c = r.get();
      if (!c) continue;
      // Cleared before the tests, so a component that was switched off while waiting can be queued
      // again by TurnOn.
      c->startQueued_ = false;
      if (c->started_ || !c->on_) continue;
      c->started_ = true;
      c->Start();
      if (r.get() && c->on_) AddToLists(c);
    }
  }
}

// ---- instantiate -----------------------------------------------------------

namespace {

// First pass of a clone. map leads from an original object or component to its copy; made and from
// run in parallel, copy and source at the same index. Copied references still point into the
// original tree until CloneTemplate remaps them.
std::unique_ptr<GameObject> CloneTree(const GameObject* src, std::unordered_map<Object*, Object*>& map,
                                      std::vector<Component*>& made, std::vector<const Component*>& from) {
  auto copy = GameObject::CreateTemplate(src->name);
  copy->tag = src->tag;
  copy->layer = src->layer;
  copy->SetActive(src->activeSelf());
  Transform* t = copy->transform();
  t->localPosition = src->transform()->localPosition;
  t->localEulerAngles = src->transform()->localEulerAngles;
  t->localScale = src->transform()->localScale;
  if (src->rect()) *copy->AddRect() = *src->rect();
  map[const_cast<GameObject*>(src)] = copy.get();
  for (auto& c : src->components()) {
    Component* nc = copy->AddComponentOfType(c->type());
    if (!nc) {
      Log::Error("Instantiate: component type ", c->type().name, " on '", src->Path(), "' cannot be copied");
      continue;
    }
    nc->SetEnabled(c->enabled());
    ForEachField(c->type(), [&](const FieldInfo& f) {
      if (f.copy) f.copy(*nc, *c);
    });
    map[c.get()] = nc;
    made.push_back(nc);
    from.push_back(c.get());
  }
  for (auto& ch : src->children()) {
    auto cc = CloneTree(ch.get(), map, made, from);
    GameObject* raw = cc.get();
    // Attach as a template child; the copy is not in the scene yet.
    const_cast<std::vector<std::unique_ptr<GameObject>>&>(copy->children()).push_back(std::move(cc));
    (void)raw;
  }
  return copy;
}

}  // namespace

std::unique_ptr<GameObject> Engine::CloneTemplate(const GameObject* original) {
  std::unordered_map<Object*, Object*> map;
  std::vector<Component*> made;
  std::vector<const Component*> from;
  std::unique_ptr<GameObject> copy = CloneTree(original, map, made, from);
  // CloneTree pushes children straight into the vector, so their parent pointers are set here.
  std::function<void(GameObject*)> fixParents = [&](GameObject* g) {
    for (auto& c : g->children_) {
      c->parent_ = g;
      fixParents(c.get());
    }
  };
  fixParents(copy.get());
  // References between parts of the original become references between their copies; one that
  // leads outside the tree is not in map and stays as it was.
  RefRemap remap = [&](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? o : it->second;
  };
  for (Component* c : made)
    ForEachField(c->type(), [&](const FieldInfo& f) {
      if (f.remap) f.remap(*c, remap);
    });
  // Comes last, so OnCloned sees a whole copy with its references already remapped.
  for (size_t i = 0; i < made.size(); ++i) made[i]->OnCloned(*from[i]);
  return copy;
}

void Engine::AttachTemplateChild(GameObject* parent, std::unique_ptr<GameObject> child) {
  child->parent_ = parent;
  parent->children_.push_back(std::move(child));
}

GameObject* Engine::Instantiate(const GameObject* original, GameObject* parent, bool worldPositionStays) {
  return InstantiateAt(original, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Engine::Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles, GameObject* parent) {
  return InstantiateAt(original, parent, false, &position, &eulerAngles);
}

// Order matters: clone, attach to the parent, place, and activate last. Without a parent the copy
// becomes a root.
GameObject* Engine::InstantiateAt(const GameObject* original, GameObject* parent, bool worldPositionStays,
                                  const Vector3* position, const Vector3* eulerAngles) {
  if (!original) {
    Log::Error("Instantiate: the original is null");
    return nullptr;
  }
  std::unique_ptr<GameObject> copy = CloneTemplate(original);
  copy->name += "(Clone)";

  GameObject* raw = copy.get();
  // The local pose holds the world pose for a moment. Without a parent that is already right; with
  // one, it is read back as wp and we before parent_ is set, then applied through SetPosition and
  // SetEulerAngles.
  if (worldPositionStays && original->inScene()) {
    Vector3 p = original->transform()->position();
    Vector3 e = original->transform()->eulerAngles();
    raw->transform()->localPosition = p;
    raw->transform()->localEulerAngles = e;
  }
  if (parent) {
    Vector3 wp = raw->transform()->localPosition, we = raw->transform()->localEulerAngles;
    raw->parent_ = parent;
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
      g->inScene_ = parent->inScene_;
      for (auto& c : g->children_) mark(c.get());
    };
    mark(raw);
    parent->children_.push_back(std::move(copy));
    if (worldPositionStays) {
      raw->transform()->SetPosition(wp);
      raw->transform()->SetEulerAngles(we);
    }
  }
  // Placed before activation so that creation callbacks see the final pose.
  if (position) raw->transform()->SetPosition(*position);
  if (eulerAngles) raw->transform()->SetEulerAngles(*eulerAngles);
  if (parent) {
    if (parent->activeInHierarchy_) ActivateTree(raw);
  } else {
    AddRoot(std::move(copy));
  }
  return raw;
}

// ---- destroy ---------------------------------------------------------------

void Engine::Destroy(GameObject* go) {
  // Only queued; RunDeferredDestroys carries it out after the late updates. The Ref turns null if
  // the object dies sooner.
  if (go) destroyObjects_.emplace_back(go);
}

void Engine::Destroy(Component* c) {
  if (c) destroyComponents_.emplace_back(c);
}

// Runs the callbacks but frees nothing; ReleaseObject does that. destroying_ is set first, so a
// DestroyImmediate on the same object from a callback returns at once. OnDestroy goes only to
// components that had their Awake.
void Engine::DestroyTree(GameObject* go) {
  go->destroying_ = true;
  EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnObjectDestroyed(go); });
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c->destroyed_) continue;
    if (c->coroutines_ > 0) StopCoroutines(c);
    RemoveFromLists(c);
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
  }
  for (size_t i = 0; i < go->children_.size(); ++i) DestroyTree(go->children_[i].get());
}

void Engine::DestroyImmediate(GameObject* go) {
  if (!go || go->destroying_) return;
  // Deactivated as a whole first, so the OnDisable calls of the tree come before its first
  // OnDestroy.
  if (go->inScene_ && go->activeInHierarchy_) DeactivateTree(go);
  DestroyTree(go);
  ReleaseObject(go);
}

void Engine::ReleaseObject(GameObject* go) {
  std::unique_ptr<GameObject> owned;
  auto& list = go->parent_ ? go->parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == go; });
  if (it == list.end()) return;  // a template: its holder frees it
  owned = std::move(*it);
  list.erase(it);
  owned.reset();
}

void Engine::DestroyImmediate(Component* c) {
  if (!c || c->destroyed_) return;
  GameObject* go = c->gameObject_;
  if (c->on_) TurnOff(c);
  if (c->coroutines_ > 0) StopCoroutines(c);
  RemoveFromLists(c);
  // Set before OnDestroy, so a repeated call from there does nothing.
  c->destroyed_ = true;
  if (c->awoken_) c->OnDestroy();
  auto& comps = go->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
  if (it != comps.end()) {
    comps.erase(it);
    ++go->componentsVersion_;
  }
}

void Engine::RunDeferredDestroys() {
  // Loops because an OnDestroy may ask for more. Swapping first keeps such requests out of the
  // batch being walked; components go before objects.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<Ref<Component>> comps;
    comps.swap(destroyComponents_);
    for (auto& r : comps)
      if (Component* c = r.get()) DestroyImmediate(c);
    std::vector<Ref<GameObject>> objs;
    objs.swap(destroyObjects_);
    for (auto& r : objs)
      if (GameObject* g = r.get()) DestroyImmediate(g);
  }
}

void Engine::ClearScene() {
  while (!roots_.empty()) DestroyImmediate(roots_.back().get());
  pendingStarts_.clear();
  destroyObjects_.clear();
  destroyComponents_.clear();
}

// ---- coroutines ------------------------------------------------------------

Coroutine::Handle& Coroutine::promise_type::CurrentChild() {
  // ResumeEntry puts the coroutine to resume here and reads back whichever is innermost when
  // control returns.
  static thread_local Coroutine::Handle h;
  return h;
}

// The deadline is fixed at the call: at game time 2.0, waiting 0.5 gives 2.5. It follows
// timeScale, so at scale 0 it comes no nearer.
WaitAwaiter WaitForSeconds(float seconds) {
  return {Wait{Wait::GameTime, 0, Engine::Current()->timeAsDouble() + seconds, {}}};
}

WaitAwaiter WaitForSecondsRealtime(float seconds) {
  return {Wait{Wait::RealTime, 0, Engine::Current()->unscaledTimeAsDouble() + seconds, {}}};
}

namespace {
// Runs an entry's innermost coroutine until it waits or the whole chain ends.
bool ResumeEntry(Coroutine::Handle& top, Coroutine::Handle root, Wait& wait) {
  wait = Wait{};
  top.promise().wait = &wait;
  Coroutine::CurrentChild() = top;
  top.resume();
  top = Coroutine::CurrentChild();
  return root.done();
}
}  // namespace

void Engine::AddCoroutine(Component* owner, Coroutine co) {
  if (!co.handle) return;
  if (!owner || !owner->gameObject_->activeInHierarchy_) {
    Log::Warning("StartCoroutine: '", owner ? owner->gameObject_->Path() : std::string("?"),
                 "' is inactive; the coroutine does not run");
    return;
  }
  auto e = std::make_unique<CoroutineEntry>();
  e->owner = owner;
  e->ownerRaw = owner;
  e->root = co.release();
  e->top = e->root;
  e->startFrame = frameCount_;
  owner->coroutines_++;
  CoroutineEntry* raw = e.get();
  // Stored before the body runs, so that a StopCoroutines from inside it finds the entry. raw
  // stays valid even if the body starts more coroutines and the vector grows.
  coroutines_.push_back(std::move(e));
  // The body runs at once up to its first wait, as game code expects.
  if (ResumeEntry(raw->top, raw->root, raw->wait)) raw->dead = true;
}

// Only marks the entries; RunCoroutines erases them later, because the call may come from inside a
// running coroutine.
void Engine::StopCoroutines(Component* owner) {
  for (auto& e : coroutines_)
    if (!e->dead && e->ownerRaw == owner) e->dead = true;
  owner->coroutines_ = 0;
}

void Engine::RunCoroutines() {
  // Coroutines started during the pass have already run to their first wait and are looked at from
  // the next pass on.
  const size_t n = coroutines_.size();
  for (size_t i = 0; i < n; ++i) {
    CoroutineEntry* e = coroutines_[i].get();
    if (e->dead) continue;
    if (!e->owner) {
      e->dead = true;
      continue;
    }
    bool ready = false;
    switch (e->wait.kind) {
      case Wait::None:
        ready = true;
        break;
      case Wait::Frames:
        // Counted down once a pass: 1 is ready on the next pass, 2 on the one after.
        ready = --e->wait.frames <= 0;
        break;
      case Wait::GameTime:
        // The small margin keeps rounding in the summed time from costing an extra frame.
        ready = time_ >= e->wait.until - 1e-7;
        break;
      case Wait::RealTime:
        ready = unscaledTime_ >= e->wait.until - 1e-7;
        break;
      case Wait::Until:
        ready = !e->wait.predicate || e->wait.predicate();
        break;
    }
    if (!ready) continue;
    if (ResumeEntry(e->top, e->root, e->wait)) e->dead = true;
  }
  auto dead = std::remove_if(coroutines_.begin(), coroutines_.end(), [](auto& e) {
    if (!e->dead) return false;
    if (Component* c = e->owner.get(); c && c->coroutines_ > 0) c->coroutines_--;
    return true;
  });
  coroutines_.erase(dead, coroutines_.end());
}

// ---- systems and the frame -------------------------------------------------

void Engine::AddSystem(std::unique_ptr<EngineSystem> s) {
  EngineSystem* raw = s.get();
  systemsByType_[std::type_index(typeid(*raw))] = raw;
  systems_.push_back(std::move(s));
  systemsView_.reset();
  // Stable, so systems of equal order run in the order they were added.
  std::stable_sort(systems_.begin(), systems_.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
}

std::shared_ptr<const std::vector<EngineSystem*>> Engine::SystemsSnapshot() const {
  // A hook may add a system (the first canvas adds the event system): a walk
  // holds the list as it was, and the next walk gets a new one. Until then
  // every walk shares this one.
  if (!systemsView_) {
    auto view = std::make_shared<std::vector<EngineSystem*>>();
    view->reserve(systems_.size());
    for (auto& s : systems_) view->push_back(s.get());
    systemsView_ = std::move(view);
  }
  return systemsView_;
}

void Engine::SetFocus(bool focus) {
  if (focused_ == focus) return;
  focused_ = focus;
  // Gathered first and called afterwards, because a handler may change the tree; components that
  // die meanwhile are skipped.
  std::vector<Ref<Component>> all;
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    if (!g->activeInHierarchy_) return;
    for (auto& c : g->components_)
      if (c->on_) all.emplace_back(c.get());
    for (auto& ch : g->children_) walk(ch.get());
  };
  for (auto& r : roots_) walk(r.get());
  for (auto& r : all)
    if (Component* c = r.get()) c->OnApplicationFocus(focus);
}

void Engine::Frame(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  frameCount_++;
  unscaledDelta_ = static_cast<float>(realDelta);
  unscaledTime_ += realDelta;
  // The cap bounds game time but not unscaled time, and so limits the fixed steps after a long
  // stall. With maximumDeltaTime 0.1 and timeScale 0.5, a real delta of 0.4 gives a delta_ of 0.05
  // while unscaledDelta_ stays 0.4.
  double capped = std::min(realDelta, static_cast<double>(maximumDeltaTime));
  double scaled = capped * std::max(0.0f, timeScale);
  delta_ = static_cast<float>(scaled);
  time_ += scaled;

  // 1. Input.
  EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnInput(); });
  Input::BeginFrame();
  EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnAfterInput(); });
  MainThread::RunFrameTasks();

  // 2. Fixed steps, as many as game time holds.
  RunPendingStarts();
  const double step = fixedDeltaTime;
  // With fixedDeltaTime 0.02 and 0.05 of game time gathered, two steps run and 0.01 is left for a
  // later frame. The 1e-9 stops rounding from putting off a step that is due.
  while (fixedTime_ + step <= time_ + 1e-9) {
    fixedTime_ += step;
    inFixed_ = true;
    RunPendingStarts();
    RunList(0);
    EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnPhysicsStep(fixedDeltaTime); });
    inFixed_ = false;
  }

  // 3. Every-frame callbacks, coroutines, tweens.
  RunPendingStarts();
  RunList(1);
  RunCoroutines();
  Tweens::Update(delta_, unscaledDelta_);
  EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnAfterUpdate(); });

  // 4. After-frame callbacks.
  RunPendingStarts();
  RunList(2);

  // 5. Deferred destroys, 6. render.
  RunDeferredDestroys();
  EachSystem(SystemsSnapshot(), [&](EngineSystem* s) { s->OnRender(); });
}

void Engine::RunFrames(int n, double delta) {
  // quit_ is tested between frames, so a quit lets the current frame finish.
  for (int i = 0; i < n && !quit_; ++i) Frame(delta);
}

// ---- static helpers --------------------------------------------------------

GameObject* Instantiate(const GameObject* original, GameObject* parent, bool worldPositionStays) {
  // These free functions need a living engine: Current must not be null.
  return Engine::Current()->Instantiate(original, parent, worldPositionStays);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles, GameObject* parent) {
  return Engine::Current()->Instantiate(original, position, eulerAngles, parent);
}

void Destroy(GameObject* go) { Engine::Current()->Destroy(go); }
void Destroy(Component* c) { Engine::Current()->Destroy(c); }
void DestroyImmediate(GameObject* go) { Engine::Current()->DestroyImmediate(go); }
void DestroyImmediate(Component* c) { Engine::Current()->DestroyImmediate(c); }

}  // namespace ib
