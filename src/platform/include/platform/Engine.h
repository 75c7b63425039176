#pragma once
// The frame loop, its clocks, and scene-wide operations (instantiate,
// destroy, find). One engine is current at a time; tests make their own.
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"

namespace ib {

class Prefab;

/// A part of the engine that takes part in the frame loop (physics, the
/// renderer, the window, UI input). Hooks run in the order of `order()`.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int order() const { return 0; }
  /// Start of the frame: read input devices.
  virtual void OnInput() {}
  /// After the input stage: per-pointer tests such as pointer-over-widget.
  virtual void OnAfterInput() {}
  /// One fixed step of `dt` seconds, after the physics-step callbacks.
  virtual void OnPhysicsStep(float dt) {}
  /// After the every-frame callbacks, before the after-frame callbacks.
  virtual void OnAfterUpdate() {}
  /// After deferred destroys: draw the frame.
  virtual void OnRender() {}
  /// An object's subtree is about to be destroyed (the system drops its handles).
  virtual void OnObjectDestroyed(GameObject* go) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  /// The engine the static helpers (Time, Instantiate, Find...) act on.
  static Engine* Current();

  /// Runs one frame of `realDelta` seconds of real time (capped for game time
  /// at maximumDeltaTime). Headless runs pass 1/60.
  void Frame(double realDelta);
  /// Runs `n` frames of `delta` seconds.
  void RunFrames(int n, double delta = 1.0 / 60.0);

  // Clocks (seconds). Inside a physics-step callback deltaTime is the fixed
  // step and time is the fixed time.
  float time() const { return inFixed_ ? static_cast<float>(fixedTime_) : static_cast<float>(time_); }
  float deltaTime() const { return inFixed_ ? fixedDeltaTime : delta_; }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  double timeAsDouble() const { return time_; }
  double unscaledTimeAsDouble() const { return unscaledTime_; }
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  int frameCount() const { return frameCount_; }
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int targetFrameRate = 60;
  bool inFixedStep() const { return inFixed_; }

  /// Tells every active component that the application gained or lost focus.
  void SetFocus(bool focus);
  bool focused() const { return focused_; }
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Scene.
  GameObject* AddRoot(std::unique_ptr<GameObject> go);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool worldPositionStays = false);
  GameObject* Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles,
                          GameObject* parent = nullptr);
  /// A deep copy outside the scene (references inside remapped), for templates.
  static std::unique_ptr<GameObject> CloneTemplate(const GameObject* original);
  static void AttachTemplateChild(GameObject* parent, std::unique_ptr<GameObject> child);
  /// Destroys at the end of the frame.
  void Destroy(GameObject* go);
  void Destroy(Component* c);
  void DestroyImmediate(GameObject* go);
  void DestroyImmediate(Component* c);
  /// Destroys every object in the scene at once.
  void ClearScene();

  // Systems.
  void AddSystem(std::unique_ptr<EngineSystem> s);
  template <class T>
  T* GetSystem() const {
    auto it = systemsByType_.find(std::type_index(typeid(T)));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T>
  T* GetOrAddSystem() {
    if (T* s = GetSystem<T>()) return s;
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    AddSystem(std::move(owned));
    return raw;
  }

  // Internals used by GameObject and Component.
  void OnComponentAttached(Component* c);
  void ActivateTree(GameObject* go);
  void DeactivateTree(GameObject* go);
  void ComponentEnabledChanged(Component* c);
  void AddCoroutine(Component* owner, Coroutine co);
  void StopCoroutines(Component* owner);
  void RunPendingStarts();

 private:
  GameObject* InstantiateAt(const GameObject* original, GameObject* parent, bool worldPositionStays,
                            const Vector3* position, const Vector3* eulerAngles);
  void TurnOn(Component* c);
  void TurnOff(Component* c);
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  void RunList(int which);
  void CompactList(int which);
  void DestroyTree(GameObject* go);
  void ReleaseObject(GameObject* go);
  void RunCoroutines();
  void RunDeferredDestroys();
  std::shared_ptr<const std::vector<EngineSystem*>> SystemsSnapshot() const;

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> lists_[3];
  bool listDirty_[3] = {false, false, false};
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  mutable std::shared_ptr<const std::vector<EngineSystem*>> systemsView_;
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  struct CoroutineEntry;
  std::vector<std::unique_ptr<CoroutineEntry>> coroutines_;
  double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
  float delta_ = 0, unscaledDelta_ = 0;
  int frameCount_ = 0;
  bool inFixed_ = false;
  bool focused_ = true;
  bool quit_ = false;
  Engine* previous_ = nullptr;
  friend struct CoroutineRunner;
};

/// Static clock access as game code reads it.
struct Time {
  static float time() { return Engine::Current()->time(); }
  static float deltaTime() { return Engine::Current()->deltaTime(); }
  static float unscaledTime() { return Engine::Current()->unscaledTime(); }
  static float unscaledDeltaTime() { return Engine::Current()->unscaledDeltaTime(); }
  static float realtimeSinceStartup() { return Engine::Current()->unscaledTime(); }
  static float fixedDeltaTime() { return Engine::Current()->fixedDeltaTime; }
  static float timeScale() { return Engine::Current()->timeScale; }
  static void SetTimeScale(float s) { Engine::Current()->timeScale = s; }
  static int frameCount() { return Engine::Current()->frameCount(); }
};

/// Size of the game's screen in pixels (the window's viewport, or the
/// headless surface). Portrait 640 x 1136 unless a backend says otherwise.
struct Screen {
  static int width();
  static int height();
  static void SetSize(int w, int h);
};

// Scene-wide helpers on the current engine.
GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Vector3 eulerAngles,
                        GameObject* parent = nullptr);
template <class T>
T* Instantiate(const T* componentOfTemplate, GameObject* parent = nullptr) {
  const GameObject* src = componentOfTemplate->gameObject();
  GameObject* copy = Instantiate(src, parent);
  // The copy's component at the same index is the one asked for.
  const auto& a = src->components();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == componentOfTemplate) return static_cast<T*>(copy->components()[i].get());
  return nullptr;
}
void Destroy(GameObject* go);
void Destroy(Component* c);
void DestroyImmediate(GameObject* go);
void DestroyImmediate(Component* c);

/// Every component of type T in the scene (active objects only unless asked).
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (auto& r : Engine::Current()->roots()) {
    auto v = r->GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (auto& r : Engine::Current()->roots())
    if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

}  // namespace ib
