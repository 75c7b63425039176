/*
 * Changes values over time: elapsed seconds become an eased progress, which a tween's Apply turns
 * into a position, angle, colour or other value. Tweens::Update steps the running list through
 * Advance, which handles delay and ending, and Advance calls Goto, which works out loop and
 * progress. A Sequence is itself a tween whose Apply calls Goto on its children, so children leave
 * the running list. That list is a single static without a lock, so playing, killing and updating
 * belong on one thread.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

namespace ib {

// Expects t in 0..1 and runs from 0 to 1, but the Back and Elastic curves leave that range on the
// way, so Apply can receive progress below 0 or above 1.
float Evaluate(Ease e, float t) {
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::OutBounce: {
      constexpr float n1 = 7.5625f, d1 = 2.75f;
      // Four equally steep parabolas, shifted and raised so that they meet. For t = 0.5 the second
      // applies: t becomes about -0.04545, giving 0.015625 + 0.75 = 0.765625.
      if (t < 1 / d1) return n1 * t * t;
      if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
      }
      if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
      }
      t -= 2.625f / d1;
      return n1 * t * t + 0.984375f;
    }
    case Ease::OutElastic:
      // The formula alone would end near 1.0005, so both ends are returned exactly.
      if (t <= 0 || t >= 1) return t;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
  }
  return t;
}

// ---- Tween -----------------------------------------------------------------

Tween& Tween::SetTarget(const Object* target) {
  targetRaw_ = target;
  hasTarget_ = target != nullptr;
  if (target) target_ = target->LifeToken();
  return *this;
}

// Completion must come before killed_ is set, because Complete does nothing on a killed tween. An
// endless tween has no end to jump to and stops where it stands.
void Tween::Kill(bool complete) {
  if (killed_) return;
  if (complete && !completed_ && loops_ >= 0) Complete();
  killed_ = true;
  if (onKill_) onKill_();
}

void Tween::Complete() {
  if (killed_ || completed_ || loops_ < 0) return;
  float total = Duration() * static_cast<float>(loops_);
  Goto(total);
  completed_ = true;
  if (onComplete_) onComplete_();
}

// Poses the tween at t seconds, counted across loops and without the delay. With duration 2 and 3
// loops, t = 5 gives loop 2, local 1 and progress 0.5.
void Tween::Goto(float t) {
  if (targetGone()) return;
  if (!begun_) {
    // Waiting until the first pose means start values are read when motion begins, not when the
    // tween is created.
    begun_ = true;
    Begin();
  }
  float d = Duration();
  int loop = 0;
  float local;
  if (d <= 0) {
    local = 1;
    loop = loops_ > 0 ? loops_ - 1 : 0;
  } else {
    float total = loops_ < 0 ? INFINITY : d * static_cast<float>(loops_);
    if (t >= total) {
      // The end belongs to the last loop. In the example above, t = 6 would otherwise floor to
      // loop 3 at progress 0 and jump back to the start.
      loop = loops_ - 1;
      local = d;
    } else {
      loop = static_cast<int>(std::floor(t / d));
      local = t - static_cast<float>(loop) * d;
    }
    local /= d;
  }
  // Odd loops run backwards; flipping before easing makes them retrace the same curve. A yoyo of 2
  // loops therefore ends where it began.
  if (loopType_ == LoopType::Yoyo && (loop % 2) == 1) local = 1 - local;
  Apply(Evaluate(ease_, local), loop);
}

// Returns whether the tween stays in the running list. A vanished target ends it without
// callbacks, and a pause holds the delay too.
bool Tween::Advance(float dt) {
  if (killed_) return false;
  if (targetGone()) {
    killed_ = true;  // the target is gone: die without touching it
    return false;
  }
  if (paused_) return true;
  // Negative means the delay was not picked up yet; reading it here lets a delay set after Play
  // count.
  if (delayLeft_ < 0) delayLeft_ = delay_;
  if (delayLeft_ > 0) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0) return true;
    // Time past the delay goes into the motion: with 0.1 left, a dt of 0.25 starts the tween at
    // 0.15.
    dt = -delayLeft_;
    delayLeft_ = 0;
  }
  elapsed_ += dt;
  float total = loops_ < 0 ? INFINITY : Duration() * static_cast<float>(loops_);
  // Frame deltas summed in floats fall a hair short of round durations.
  if (elapsed_ >= total - 1e-5f) {
    Goto(total);
    if (onUpdate_) onUpdate_();
    completed_ = true;
    if (!targetGone() && onComplete_) onComplete_();
    killed_ = true;
    if (onKill_) onKill_();
    return false;
  }
  Goto(elapsed_);
  if (onUpdate_) onUpdate_();
  return !killed_;
}

// ---- Sequence --------------------------------------------------------------

Sequence& Sequence::Append(TweenPtr t) {
  t->inSequence_ = true;
  // Kept for Join. After appending tweens of 1 s and 2 s, the starts are 0 and 1, duration_ is 3,
  // and a joined tween starts at 1.
  lastStart_ = duration_;
  items_.push_back({duration_, t, {}});
  // The length is measured now, so set the child's loops and delay before adding it. An endless
  // child counts as one pass.
  duration_ += t->Duration() * static_cast<float>(std::max(1, t->loops_)) + t->delay_;
  return *this;
}

Sequence& Sequence::Join(TweenPtr t) {
  t->inSequence_ = true;
  items_.push_back({lastStart_, t, {}});
  duration_ = std::max(duration_, lastStart_ + t->Duration() * static_cast<float>(std::max(1, t->loops_)) + t->delay_);
  return *this;
}

Sequence& Sequence::Insert(float at, TweenPtr t) {
  t->inSequence_ = true;
  items_.push_back({at, t, {}});
  duration_ = std::max(duration_, at + t->Duration() * static_cast<float>(std::max(1, t->loops_)) + t->delay_);
  return *this;
}

Sequence& Sequence::Prepend(TweenPtr t) {
  t->inSequence_ = true;
  float shift = t->Duration() * static_cast<float>(std::max(1, t->loops_)) + t->delay_;
  for (auto& i : items_) i.start += shift;
  items_.insert(items_.begin(), {0, t, {}});
  duration_ += shift;
  lastStart_ = 0;
  return *this;
}

// lastStart_ stays put, so a Join after the gap still starts beside the tween before it.
Sequence& Sequence::AppendInterval(float seconds) {
  duration_ += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallback(duration_, std::move(fn)); }

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  items_.push_back({at, nullptr, std::move(fn)});
  duration_ = std::max(duration_, at);
  return *this;
}

// Children are driven by Goto rather than Advance, so their delay is subtracted here and, of their
// callbacks, only onComplete_ runs. Items are visited in the order they are stored, not by time,
// which decides the firing order when one step passes several.
void Sequence::Apply(float p, int loop) {
  float t = p * duration_;
  if (loop != lastLoop_) {
    // A new loop: run the rest of the old one, then start over.
    for (auto& i : items_) i.fired = false;
    lastT_ = -1;
    lastLoop_ = loop;
  }
  for (auto& i : items_) {
    if (i.tween) {
      // A child not yet reached is left alone so that Begin reads its start values later. One
      // already begun is still posed when time runs back, as in a yoyo loop.
      if (t < i.start && !i.tween->begun_) continue;
      float local = std::max(0.0f, t - i.start - i.tween->delay_);
      if (t < i.start + i.tween->delay_ && !i.tween->begun_) continue;
      float total = i.tween->Duration() * static_cast<float>(std::max(1, i.tween->loops_));
      i.tween->Goto(std::min(local, total));
      if (local >= total && !i.fired) {
        i.fired = true;
        if (i.tween->onComplete_) i.tween->onComplete_();
      }
    } else if (!i.fired && t >= i.start) {
      i.fired = true;
      if (i.callback) i.callback();
    }
  }
  lastT_ = t;
}

// ---- the running list ------------------------------------------------------

namespace {
std::vector<TweenPtr>& Running() {
  static std::vector<TweenPtr> r;
  return r;
}
}  // namespace

TweenPtr Tweens::Play(TweenPtr t) {
  Running().push_back(t);
  return t;
}

void Tweens::Update(float scaledDelta, float unscaledDelta) {
  auto& r = Running();
  // Callbacks may play new tweens and grow the vector. Indexes survive that where iterators would
  // not, and the fixed n leaves newcomers for the next Update.
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    TweenPtr t = r[i];  // keep alive while its callbacks run
    if (!t) continue;
    // The factories play a tween immediately, so one then added to a sequence is still listed
    // here; dropping it keeps it from being driven twice.
    if (t->inSequence()) {
      r[i].reset();
      continue;
    }
    if (!t->Advance(t->unscaled() ? unscaledDelta : scaledDelta)) r[i].reset();
  }
  r.erase(std::remove_if(r.begin(), r.end(), [](auto& t) { return !t || !t->IsActive(); }), r.end());
}

// Walks a copy because kill and completion callbacks may play tweens and reallocate the list.
// Entries are only marked; Update erases them.
int Tweens::Kill(const Object* target, bool complete) {
  int n = 0;
  for (auto& t : std::vector<TweenPtr>(Running()))
    if (t && t->IsActive() && t->HasTarget(target)) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

int Tweens::KillById(const std::string& id, bool complete) {
  int n = 0;
  for (auto& t : std::vector<TweenPtr>(Running()))
    if (t && t->IsActive() && t->id() == id) {
      t->Kill(complete);
      ++n;
    }
  return n;
}

void Tweens::KillAll() {
  // Taking the list first lets tweens played from an onKill_ callback land in the emptied list and
  // survive.
  auto all = std::move(Running());
  Running().clear();
  for (auto& t : all)
    if (t) t->Kill();
}

int Tweens::ActiveCount() {
  int n = 0;
  for (auto& t : Running()) n += t && t->IsActive() ? 1 : 0;
  return n;
}

namespace {

// Without a target, nothing here ties the tween to the lifetime of what get and set use, so the
// caller must kill it first.
template <class V>
std::shared_ptr<ValueTween<V>> MakeValue(std::function<V()> get, std::function<void(V)> set, V to, float d,
                                         const Object* target, std::function<V(V, V, float)> lerp) {
  auto t = std::make_shared<ValueTween<V>>(std::move(get), std::move(set), to, d, std::move(lerp));
  if (target) t->SetTarget(target);
  Tweens::Play(t);
  return t;
}

Vector3 Lerp3(Vector3 a, Vector3 b, float p) { return Vector3::Lerp(a, b, p); }

// Deterministic shake offsets: a small hash of the step number.
float Noise(int i, int axis) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(axis + 1) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Maps the low 16 bits to -1..1: 0 gives -1, 65535 gives 1.
  return static_cast<float>(h & 0xffff) / 32767.5f - 1.0f;
}

class ShakeTween : public Tween {
 public:
  ShakeTween(Transform* t, float d, Vector3 strength, int vibrato, bool rotation)
      : Tween(d), t_(t), strength_(strength), vibrato_(std::max(1, vibrato)), rotation_(rotation) {
    ease_ = Ease::Linear;
  }

 protected:
  void Begin() override { origin_ = rotation_ ? t_->localEulerAngles : t_->localPosition; }
  void Apply(float p, int) override {
    Vector3 v = origin_;
    if (p < 1) {
      // Each step holds one offset, at vibrato_ * 10 steps per second. Vibrato 10 over 0.5 s makes
      // 50 steps; p = 0.5 is step 25 at half strength.
      int step = static_cast<int>(p * static_cast<float>(vibrato_) * duration_ * 10);
      float fall = 1 - p;
      v = origin_ +
          Vector3{strength_.x * Noise(step, 0), strength_.y * Noise(step, 1), strength_.z * Noise(step, 2)} * fall;
    }
    (rotation_ ? t_->localEulerAngles : t_->localPosition) = v;
  }

 private:
  Transform* t_;
  Vector3 strength_, origin_;
  int vibrato_;
  bool rotation_;
};

class PathTween : public Tween {
 public:
  PathTween(Transform* t, std::vector<Vector3> pts, float d, bool local)
      : Tween(d), t_(t), pts_(std::move(pts)), local_(local) {
    ease_ = Ease::Linear;
  }

 protected:
  void Begin() override {
    Vector3 start = local_ ? t_->localPosition : t_->position();
    // The current position becomes the first point, so an empty path stays where it is.
    pts_.insert(pts_.begin(), start);
    lengths_.assign(1, 0);
    for (size_t i = 1; i < pts_.size(); ++i)
      lengths_.push_back(lengths_.back() + Vector3::Distance(pts_[i - 1], pts_[i]));
  }
  void Apply(float p, int) override {
    float total = lengths_.back();
    Vector3 v = pts_.back();
    if (total > 0 && p < 1) {
      // Progress is measured by distance, not by point. From the origin through (3,0,0) and
      // (3,4,0), lengths_ is 0, 3, 7; p = 0.5 gives at = 3.5, an eighth into the second segment:
      // (3,0.5,0).
      float at = p * total;
      for (size_t i = 1; i < pts_.size(); ++i) {
        if (at <= lengths_[i]) {
          float seg = lengths_[i] - lengths_[i - 1];
          v = Vector3::Lerp(pts_[i - 1], pts_[i], seg > 0 ? (at - lengths_[i - 1]) / seg : 1);
          break;
        }
      }
    }
    if (local_)
      t_->localPosition = v;
    else
      t_->SetPosition(v);
  }

 private:
  Transform* t_;
  std::vector<Vector3> pts_;
  std::vector<float> lengths_;
  bool local_;
};

}  // namespace

// The lambdas hold a bare Transform pointer; targeting its game object is what stops the tween
// when that object goes. t must not be null.
TweenPtr Tweens::Move(Transform* t, Vector3 to, float d) {
  return MakeValue<Vector3>([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, to, d,
                            t->gameObject(), Lerp3);
}
// Rereads the position and replaces only x, so MoveX and MoveY can run together on one transform.
TweenPtr Tweens::MoveX(Transform* t, float to, float d) {
  return To([t] { return t->position().x; },
            [t](float v) {
              Vector3 p = t->position();
              p.x = v;
              t->SetPosition(p);
            },
            to, d, t->gameObject());
}
TweenPtr Tweens::MoveY(Transform* t, float to, float d) {
  return To([t] { return t->position().y; },
            [t](float v) {
              Vector3 p = t->position();
              p.y = v;
              t->SetPosition(p);
            },
            to, d, t->gameObject());
}
TweenPtr Tweens::LocalMove(Transform* t, Vector3 to, float d) {
  return MakeValue<Vector3>([t] { return t->localPosition; }, [t](Vector3 v) { t->localPosition = v; }, to, d,
                            t->gameObject(), Lerp3);
}
TweenPtr Tweens::Scale(Transform* t, Vector3 to, float d) {
  return MakeValue<Vector3>([t] { return t->localScale; }, [t](Vector3 v) { t->localScale = v; }, to, d,
                            t->gameObject(), Lerp3);
}
// Blends the angles as plain numbers: 350 to 10 degrees passes through 180 instead of taking the
// short way.
TweenPtr Tweens::Rotate(Transform* t, Vector3 to, float d) {
  return MakeValue<Vector3>([t] { return t->localEulerAngles; }, [t](Vector3 v) { t->localEulerAngles = v; }, to, d,
                            t->gameObject(), Lerp3);
}
TweenPtr Tweens::ShakePosition(Transform* t, float d, Vector3 strength, int vibrato) {
  auto s = std::make_shared<ShakeTween>(t, d, strength, vibrato, false);
  s->SetTarget(t->gameObject());
  return Play(s);
}
TweenPtr Tweens::ShakeRotation(Transform* t, float d, Vector3 strength, int vibrato) {
  auto s = std::make_shared<ShakeTween>(t, d, strength, vibrato, true);
  s->SetTarget(t->gameObject());
  return Play(s);
}
TweenPtr Tweens::Path(Transform* t, std::vector<Vector3> points, float d) {
  auto p = std::make_shared<PathTween>(t, std::move(points), d, false);
  p->SetTarget(t->gameObject());
  return Play(p);
}
TweenPtr Tweens::LocalPath(Transform* t, std::vector<Vector3> points, float d) {
  auto p = std::make_shared<PathTween>(t, std::move(points), d, true);
  p->SetTarget(t->gameObject());
  return Play(p);
}

std::shared_ptr<ValueTween<float>> Tweens::To(std::function<float()> get, std::function<void(float)> set, float to,
                                              float d, const Object* target) {
  return MakeValue<float>(std::move(get), std::move(set), to, d, target,
                          [](float a, float b, float p) { return a + (b - a) * p; });
}
std::shared_ptr<ValueTween<int>> Tweens::To(std::function<int()> get, std::function<void(int)> set, int to, float d,
                                            const Object* target) {
  return MakeValue<int>(std::move(get), std::move(set), to, d, target, [](int a, int b, float p) {
    // Halves round away from zero: 0 to 10 at p = 0.25 is 2.5 and gives 3.
    return static_cast<int>(std::lround(static_cast<float>(a) + static_cast<float>(b - a) * p));
  });
}
std::shared_ptr<ValueTween<Vector3>> Tweens::To(std::function<Vector3()> get, std::function<void(Vector3)> set,
                                                Vector3 to, float d, const Object* target) {
  return MakeValue<Vector3>(std::move(get), std::move(set), to, d, target, Lerp3);
}
std::shared_ptr<ValueTween<Color>> Tweens::To(std::function<Color()> get, std::function<void(Color)> set, Color to,
                                              float d, const Object* target) {
  return MakeValue<Color>(std::move(get), std::move(set), to, d, target,
                          [](Color a, Color b, float p) { return Color::Lerp(a, b, p); });
}
std::shared_ptr<ValueTween<float>> Tweens::Fade(std::function<float()> get, std::function<void(float)> set, float to,
                                                float d, const Object* target) {
  return To(std::move(get), std::move(set), to, d, target);
}

// A sequence holding only a gap, whose completion runs fn. Killing it early drops the call, unless
// complete is true, which runs fn at once.
TweenPtr Tweens::DelayedCall(float delay, std::function<void()> fn, bool unscaled) {
  auto s = std::make_shared<Sequence>();
  s->AppendInterval(delay);
  s->OnComplete(std::move(fn));
  s->SetUpdate(unscaled);
  return Play(s);
}

// Already playing when returned, so fill it before the next Update: an empty sequence has no
// length and would finish on its first step.
std::shared_ptr<Sequence> Tweens::NewSequence() {
  auto s = std::make_shared<Sequence>();
  Play(s);
  return s;
}

}  // namespace ib
