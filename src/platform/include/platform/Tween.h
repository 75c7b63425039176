#pragma once
// Timed changes of values: moves, scales, rotations, shakes, fades, counts
// and paths, with easing, loops, sequences and callbacks. Tweens run after the
// every-frame callbacks on scaled time (unless set unscaled) and die with
// their target object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace ib {

class Transform;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
  OutElastic
};
/// Eased progress for t in [0, 1].
float Evaluate(Ease e, float t);

enum class LoopType { Restart, Yoyo, Incremental };

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  // Settings; each returns the tween for chaining.
  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  /// -1 loops forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops;
    loopType_ = type;
    return *this;
  }
  Tween& SetDelay(float seconds) {
    delay_ = seconds;
    return *this;
  }
  /// true: advances on real time, ignoring the time scale.
  Tween& SetUpdate(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
  }
  /// The tween dies (untouched) when this object is destroyed.
  Tween& SetTarget(const Object* target);
  Tween& SetId(std::string id) {
    id_ = std::move(id);
    return *this;
  }
  Tween& OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
  }
  Tween& OnUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return *this;
  }
  Tween& OnKill(std::function<void()> fn) {
    onKill_ = std::move(fn);
    return *this;
  }

  /// Stops the tween; with `complete`, jumps to the end first (and calls OnComplete).
  void Kill(bool complete = false);
  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }
  void Complete();
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && !paused_; }
  bool IsComplete() const { return completed_; }
  /// One loop's length, without delay.
  virtual float Duration() const { return duration_; }
  float Elapsed() const { return elapsed_; }
  const std::string& id() const { return id_; }
  bool unscaled() const { return unscaled_; }
  bool HasTarget(const Object* o) const { return targetRaw_ == o; }
  bool targetGone() const { return hasTarget_ && target_.expired(); }
  bool inSequence() const { return inSequence_; }

  /// Advances by dt seconds; returns false once the tween is finished or killed.
  bool Advance(float dt);
  /// Moves to `t` seconds after its start (delay excluded), applying values.
  void Goto(float t);

 protected:
  explicit Tween(float duration) : duration_(duration) {}
  /// Applies eased progress p (0..1, may overshoot) for loop number `loop`.
  virtual void Apply(float p, int loop) = 0;
  /// Captures the start values; called once, when the tween first applies.
  virtual void Begin() {}
  friend class Sequence;

  float duration_;
  Ease ease_ = Ease::OutQuad;

 private:
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  float delay_ = 0;
  float elapsed_ = 0;  // time after the delay
  float delayLeft_ = -1;
  bool unscaled_ = false;
  bool paused_ = false;
  bool killed_ = false;
  bool completed_ = false;
  bool begun_ = false;
  bool inSequence_ = false;  // driven by its sequence, not by the running list
  bool hasTarget_ = false;
  std::weak_ptr<char> target_;
  const Object* targetRaw_ = nullptr;
  std::string id_;
  std::function<void()> onComplete_, onUpdate_, onKill_;
};

/// A tween of one value between two ends, written through a setter.
template <class V>
class ValueTween : public Tween {
 public:
  ValueTween(std::function<V()> get, std::function<void(V)> set, V to, float duration,
             std::function<V(V, V, float)> lerp)
      : Tween(duration), get_(std::move(get)), set_(std::move(set)), to_(to), lerp_(std::move(lerp)) {}
  /// Start from `from` instead of the value at the first update.
  ValueTween& From(V from) {
    from_ = from;
    fromSet_ = true;
    return *this;
  }

 protected:
  void Begin() override {
    if (!fromSet_) from_ = get_();
  }
  void Apply(float p, int loop) override { set_(lerp_(from_, to_, p)); }

 private:
  std::function<V()> get_;
  std::function<void(V)> set_;
  V from_{}, to_;
  bool fromSet_ = false;
  std::function<V(V, V, float)> lerp_;
};

/// Items placed on a timeline; eases linearly as a whole by default.
class Sequence : public Tween {
 public:
  Sequence() : Tween(0) { ease_ = Ease::Linear; }
  Sequence& Append(TweenPtr t);
  /// Starts together with the last appended or joined item.
  Sequence& Join(TweenPtr t);
  Sequence& Insert(float at, TweenPtr t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);
  Sequence& Prepend(TweenPtr t);
  float Duration() const override { return duration_; }

 protected:
  void Apply(float p, int loop) override;

 private:
  struct Item {
    float start;
    TweenPtr tween;  // null for callbacks
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items_;
  float lastStart_ = 0;
  float lastT_ = -1;
  int lastLoop_ = 0;
};

/// The running tweens of the current engine and the factory functions.
class Tweens {
 public:
  /// Starts a tween playing (factories below do this themselves).
  static TweenPtr Play(TweenPtr t);
  /// Advances every running tween; the frame loop calls this once a frame.
  static void Update(float scaledDelta, float unscaledDelta);
  /// Kills every tween whose target is `target`; returns how many.
  static int Kill(const Object* target, bool complete = false);
  static int KillById(const std::string& id, bool complete = false);
  static void KillAll();
  static int ActiveCount();

  static TweenPtr Move(Transform* t, Vector3 to, float duration);
  static TweenPtr MoveX(Transform* t, float to, float duration);
  static TweenPtr MoveY(Transform* t, float to, float duration);
  static TweenPtr LocalMove(Transform* t, Vector3 to, float duration);
  static TweenPtr Scale(Transform* t, Vector3 to, float duration);
  static TweenPtr Scale(Transform* t, float to, float duration) { return Scale(t, Vector3{to, to, to}, duration); }
  /// Local Euler angles.
  static TweenPtr Rotate(Transform* t, Vector3 toEuler, float duration);
  /// Shakes the local position around where it is; ends where it started.
  static TweenPtr ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10);
  static TweenPtr ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato = 10);
  /// A linear path through the points (world positions), over `duration`.
  static TweenPtr Path(Transform* t, std::vector<Vector3> points, float duration);
  static TweenPtr LocalPath(Transform* t, std::vector<Vector3> points, float duration);
  static std::shared_ptr<ValueTween<float>> To(std::function<float()> get, std::function<void(float)> set, float to,
                                               float duration, const Object* target = nullptr);
  /// Counts an integer (rounded from the eased float), as score counters do.
  static std::shared_ptr<ValueTween<int>> To(std::function<int()> get, std::function<void(int)> set, int to,
                                             float duration, const Object* target = nullptr);
  static std::shared_ptr<ValueTween<Vector3>> To(std::function<Vector3()> get, std::function<void(Vector3)> set,
                                                 Vector3 to, float duration, const Object* target = nullptr);
  static std::shared_ptr<ValueTween<Color>> To(std::function<Color()> get, std::function<void(Color)> set, Color to,
                                               float duration, const Object* target = nullptr);
  /// Fades an alpha value (renderers and widgets build on this).
  static std::shared_ptr<ValueTween<float>> Fade(std::function<float()> get, std::function<void(float)> set, float to,
                                                 float duration, const Object* target);
  /// A waiting tween that calls `fn` after `delay` seconds.
  static TweenPtr DelayedCall(float delay, std::function<void()> fn, bool unscaled = false);
  static std::shared_ptr<Sequence> NewSequence();
};

}  // namespace ib
