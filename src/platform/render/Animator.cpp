// The Animator component: runs a controller's layers, fires clip events and
// poses its object tree; and the system that advances it every frame.
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "AnimationBinding.h"
#include "AnimationSystem.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Timeline.h"

namespace ib {
namespace {

// An empty state or a clip without length still takes time, so that exit
// times on it mean something.
constexpr float kEmptyStateLength = 1.0f;

// Always above zero, so it is fit to divide by, also for a missing clip.
float ClipLength(const AnimationClip* c) { return c && c->length > 0 ? c->length : kEmptyStateLength; }

}  // namespace

// Playing state of one animator. `params` runs parallel to the controller's parameters and
// `layers` to its layers, so an index into one fits the other; Reset rebuilds both together to
// keep it so.
struct Animator::Runtime {
  // The parameter's type decides which member counts; triggers share `b` with bools.
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Layer {
    int state = -1;
    // Time in passes through the state, not seconds, and it isn't wrapped: 2.25 is a quarter into
    // the third pass. Events and exit times rely on the whole part.
    float norm = 0;
    bool fresh = true;  // events at the very start are still due
    // The bindings of the clips posed last (a state plays one or two), so
    // that a pose looks nothing up while the state plays on.
    const AnimationClip* posed[2] = {nullptr, nullptr};
    std::shared_ptr<anim::ClipBinding> posedBinding[2];
  };
  // The controller that `params` and `layers` were built for. `hold` keeps that controller alive,
  // so its address can't be reused by a new one and comparing pointers is enough to notice a swap.
  const AnimatorController* bound = nullptr;
  std::shared_ptr<AnimatorController> hold;
  std::vector<ParamValue> params;
  std::vector<Layer> layers;
  std::unordered_map<const AnimationClip*, std::shared_ptr<anim::ClipBinding>> bindings;
  anim::PoseMixer mixer;
  bool dropBindings = false;  // cleared before the next pose, never while one is being written
  unsigned serial = 0;        // changes with every state change: stops event loops of the old state
  bool enabledOnce = false;
  std::set<std::string> warned;  // each warning once per animator
};

Animator::Animator() : rt_(std::make_unique<Runtime>()) {}
// Defined here because destroying the unique_ptr needs the complete Runtime type.
Animator::~Animator() = default;

// ---- state -----------------------------------------------------------------

bool Animator::Ready() const {
  // `controller` can be assigned without SetController, as the registered field does. The swap is
  // then noticed on the next use, and the const getters have to rebuild the state too, hence the
  // cast.
  if (controller.get() != rt_->bound) const_cast<Animator*>(this)->Reset();
  return controller != nullptr;
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  controller = std::move(c);
  Reset();
}

// Puts parameters back to their defaults and each layer into its default state, or -1 when the
// layer has no states. Bindings are only marked for dropping, since this may be called from code
// that a pose write runs.
void Animator::Reset() {
  Runtime& r = *rt_;
  r.bound = controller.get();
  r.hold = controller;
  r.dropBindings = true;
  r.params.clear();
  r.layers.clear();
  // Tells an event loop further up the stack that its layer and state references are no longer
  // valid.
  r.serial++;
  if (!controller) return;
  for (auto& p : controller->parameters) r.params.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  for (auto& l : controller->layers) r.layers.emplace_back().state = l.states.empty() ? -1 : l.defaultState;
}

// Makes the next pose resolve the curves against the object tree again, for use after the tree has
// changed. States, times and parameters carry on.
void Animator::Rebind() { rt_->dropBindings = true; }

void Animator::EnterState(int layer, int state, float normalizedTime) {
  Runtime::Layer& ly = rt_->layers[layer];
  ly.state = state;
  // A NaN or infinite time would spoil every later addition to `norm`, so it starts from 0
  // instead.
  ly.norm = std::isfinite(normalizedTime) ? normalizedTime : 0;
  ly.fresh = true;
  rt_->serial++;
  const AnimatorState& st = controller->layers[layer].states[state];
  // Step and JSON curves write only when their key changes. Without forgetting the last key,
  // entering the state again on that same key would write nothing. Clips not bound yet have
  // nothing to forget, and layer slots share these same objects.
  auto reset = [&](const AnimationClip* c) {
    if (auto it = rt_->bindings.find(c); it != rt_->bindings.end()) it->second->ResetKeys();
  };
  reset(st.clip.get());
  for (auto& b : st.blend) reset(b.clip.get());
}

namespace {
struct Weighted {
  const AnimationClip* clip;
  float weight;
  float timeScale;
};

// The clips of a state with their weights (1D blend: the two neighbours of
// the parameter value): at most two, so they live in place, as this runs
// several times an animator every frame.
struct Clips {
  // ClipsOf never pushes more than two, and push_back doesn't check.
  Weighted items[2];
  size_t count = 0;
  void push_back(Weighted w) { items[count++] = w; }
  const Weighted* begin() const { return items; }
  const Weighted* end() const { return items + count; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
};

// Expects the blend children in ascending order of threshold. With thresholds 0, 1, 3 a value of
// 1.5 stops at hi = 2 and gives u = 0.25, so the children at 1 and 3 weigh 0.75 and 0.25. Values
// outside the range take the end child alone.
Clips ClipsOf(const AnimatorState& st, float blendValue) {
  Clips out;
  if (st.blendParameter < 0) {
    if (st.clip) out.push_back({st.clip.get(), 1, 1});
    return out;
  }
  const auto& ch = st.blend;
  if (ch.empty()) return out;
  size_t hi = 0;
  while (hi < ch.size() && ch[hi].threshold < blendValue) ++hi;
  // An exact hit plays one child alone, which lets Pose take its direct path. It also leaves the
  // last branch with a value strictly between two thresholds, so the division there is never by
  // zero.
  if (hi == 0 || (hi < ch.size() && ch[hi].threshold == blendValue)) {
    out.push_back({ch[hi].clip.get(), 1, ch[hi].timeScale});
  } else if (hi == ch.size()) {
    out.push_back({ch.back().clip.get(), 1, ch.back().timeScale});
  } else {
    const BlendChild& a = ch[hi - 1];
    const BlendChild& b = ch[hi];
    float u = (blendValue - a.threshold) / (b.threshold - a.threshold);
    out.push_back({a.clip.get(), 1 - u, a.timeScale});
    out.push_back({b.clip.get(), u, b.timeScale});
  }
  return out;
}

// On equal weights the first wins, which in a blend is the child with the lower threshold. Null
// only when there are no clips.
const Weighted* Heaviest(const Clips& w) {
  const Weighted* best = nullptr;
  for (auto& x : w)
    if (!best || x.weight > best->weight) best = &x;
  return best;
}

// One loop of the state in seconds: the weighted mean of its clips' lengths.
float StateLength(const Clips& clips) {
  if (clips.empty()) return kEmptyStateLength;
  float len = 0, w = 0;
  // A time scale of 2 halves a clip's share, and one of zero or less counts as 1. Clips of 2 s and
  // 1 s weighing 0.75 and 0.25 at scale 1 give 1.75 s.
  for (auto& c : clips) len += ClipLength(c.clip) / (c.timeScale > 0 ? c.timeScale : 1) * c.weight, w += c.weight;
  return w > 0 && len > 0 ? len / w : kEmptyStateLength;
}
}  // namespace

// ---- parameters ------------------------------------------------------------

int Animator::Param(int hash, AnimatorParameterType type, const char* what, const std::string* name) const {
  if (!Ready()) return -1;
  int i = controller->FindParameter(hash);
  if (i >= 0 && controller->parameters[i].type == type) return i;
  std::string key = std::string(what) + std::to_string(hash);
  // Keyed by kind and hash, so a call repeated every frame warns once, while asking for the same
  // hash as another type warns again.
  if (rt_->warned.insert(key).second) {
    std::string label = name ? "'" + *name + "'" : "with hash " + std::to_string(hash);
    Log::Warning("Animator on '", gameObject()->Path(), "' (", controller->path, "): ",
                 i < 0 ? "no " + std::string(what) + " parameter " + label
                       : "parameter '" + controller->parameters[i].name + "' is not a " + what);
  }
  return -1;
}

namespace {
using PT = AnimatorParameterType;
}

// A trigger is a bool that stays set until a transition testing it is taken, ResetTrigger clears
// it, or the animator is reset.
void Animator::SetTrigger(int h) { SetParam(h, nullptr, PT::Trigger, 0, 0, true); }
void Animator::ResetTrigger(int h) { SetParam(h, nullptr, PT::Trigger, 0, 0, false); }
void Animator::SetFloat(int h, float v) { SetParam(h, nullptr, PT::Float, v, 0, false); }
void Animator::SetBool(int h, bool v) { SetParam(h, nullptr, PT::Bool, 0, 0, v); }
void Animator::SetInteger(int h, int v) { SetParam(h, nullptr, PT::Int, 0, v, false); }
void Animator::SetTrigger(const std::string& n) { SetParam(StringToHash(n), &n, PT::Trigger, 0, 0, true); }
void Animator::ResetTrigger(const std::string& n) { SetParam(StringToHash(n), &n, PT::Trigger, 0, 0, false); }
void Animator::SetFloat(const std::string& n, float v) { SetParam(StringToHash(n), &n, PT::Float, v, 0, false); }
void Animator::SetBool(const std::string& n, bool v) { SetParam(StringToHash(n), &n, PT::Bool, 0, 0, v); }
void Animator::SetInteger(const std::string& n, int v) { SetParam(StringToHash(n), &n, PT::Int, 0, v, false); }

void Animator::SetParam(int hash, const std::string* name, AnimatorParameterType type, float f, int i, bool b) {
  int k = Param(hash, type,
                type == PT::Trigger ? "trigger"
                : type == PT::Float ? "float"
                : type == PT::Int   ? "int"
                                    : "bool",
                name);
  if (k < 0) return;
  auto& p = rt_->params[k];
  // All three members are overwritten; the callers pass zero or false for the two that the type
  // doesn't use.
  p.f = f, p.i = i, p.b = b;
}

float Animator::GetFloat(int h) const {
  int k = Param(h, PT::Float, "float", nullptr);
  return k >= 0 ? rt_->params[k].f : 0.0f;
}
bool Animator::GetBool(int h) const {
  int k = Param(h, PT::Bool, "bool", nullptr);
  return k >= 0 && rt_->params[k].b;
}
int Animator::GetInteger(int h) const {
  int k = Param(h, PT::Int, "int", nullptr);
  return k >= 0 ? rt_->params[k].i : 0;
}
float Animator::GetFloat(const std::string& n) const {
  int k = Param(StringToHash(n), PT::Float, "float", &n);
  return k >= 0 ? rt_->params[k].f : 0.0f;
}
bool Animator::GetBool(const std::string& n) const {
  int k = Param(StringToHash(n), PT::Bool, "bool", &n);
  return k >= 0 && rt_->params[k].b;
}
int Animator::GetInteger(const std::string& n) const {
  int k = Param(StringToHash(n), PT::Int, "int", &n);
  return k >= 0 ? rt_->params[k].i : 0;
}

// ---- playing ---------------------------------------------------------------

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  PlayHash(StringToHash(state), layer, normalizedTime, "'" + state + "'");
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  PlayHash(stateHash, layer, normalizedTime, "with hash " + std::to_string(stateHash));
}

void Animator::PlayHash(int hash, int layer, float normalizedTime, const std::string& state) {
  if (!Ready()) {
    if (rt_->warned.insert("nocontroller").second)
      Log::Warning("Animator on '", gameObject()->Path(), "' has no controller; cannot play the state ", state);
    return;
  }
  int found = -1, li = -1;
  if (layer >= 0) {
    if (layer < static_cast<int>(controller->layers.size()))
      found = controller->layers[layer].FindState(hash), li = layer;
  } else {
    // A negative layer searches them all in order, and the first one with a matching state wins.
    // The loop stops on the hit, so `li` is the layer it was found in.
    for (size_t i = 0; i < controller->layers.size() && found < 0; ++i)
      found = controller->layers[i].FindState(hash), li = static_cast<int>(i);
  }
  if (found < 0) {
    Log::Warning("Animator on '", gameObject()->Path(), "' (", controller->path, "): no state ", state,
                 layer >= 0 ? " in layer " + std::to_string(layer) : std::string());
    return;
  }
  // With kKeepTime, playing the state that already runs changes nothing, so it can be called every
  // frame; another state starts at 0. Any other time restarts the state even if it is the current
  // one.
  if (normalizedTime == kKeepTime) {
    if (rt_->layers[li].state == found) return;
    normalizedTime = 0;
  }
  EnterState(li, found, normalizedTime);
}

bool Animator::HasState(int layer, int stateHash) const {
  if (!Ready() || layer < 0 || layer >= static_cast<int>(controller->layers.size())) return false;
  return controller->layers[layer].FindState(stateHash) >= 0;
}

// An unready animator, a bad layer index or a layer without a state gives a default-constructed
// info.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (!Ready() || layer < 0 || layer >= static_cast<int>(rt_->layers.size())) return info;
  const Runtime::Layer& ly = rt_->layers[layer];
  if (ly.state < 0) return info;
  const AnimatorState& st = controller->layers[layer].states[ly.state];
  info.fullPathHash = st.fullPathHash;
  info.shortNameHash = st.shortNameHash;
  info.nameHash = st.nameHash;
  info.tagHash = st.tagHash;
  info.normalizedTime = ly.norm;
  auto clips = ClipsOf(st, st.blendParameter >= 0 ? rt_->params[st.blendParameter].f : 0);
  // The length follows the blend parameter's present value and leaves the speed out; that is
  // reported separately.
  info.length = StateLength(clips);
  info.speed = st.speed * (st.speedParameter >= 0 ? rt_->params[st.speedParameter].f : 1);
  const Weighted* h = Heaviest(clips);
  info.loop = h && h->clip && h->clip->loop;
  return info;
}

bool AnimatorStateInfo::IsName(const std::string& name) const {
  int h = Animator::StringToHash(name);
  // Matches whichever of the three hashed forms of the state's name the caller used.
  return h == fullPathHash || h == shortNameHash || h == nameHash;
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const { return Animator::StringToHash(tag) == tagHash; }

int Animator::layerCount() const { return Ready() ? static_cast<int>(controller->layers.size()) : 0; }

std::string Animator::GetLayerName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return "";
  return controller->layers[layer].name;
}

int Animator::GetLayerIndex(const std::string& name) const {
  for (int i = 0; i < layerCount(); ++i)
    if (controller->layers[i].name == name) return i;
  return -1;
}

// ---- advancing -------------------------------------------------------------

void Animator::Advance(float dt) {
  if (!Ready()) return;
  for (size_t li = 0; li < rt_->layers.size(); ++li) {
    if (!AdvanceLayer(static_cast<int>(li), dt * speed)) return;  // an event destroyed us
    // An event may have swapped in a controller with fewer layers, or none, so the index is
    // checked again before the next round.
    if (!controller || li >= rt_->layers.size()) return;          // or changed the controller
  }
  Pose();
}

bool Animator::AdvanceLayer(int layer, float dt) {
  Runtime::Layer& ly = rt_->layers[layer];
  if (ly.state < 0) return true;
  const AnimatorState& st = controller->layers[layer].states[ly.state];
  auto clips = ClipsOf(st, st.blendParameter >= 0 ? rt_->params[st.blendParameter].f : 0);
  float s = st.speed * (st.speedParameter >= 0 ? rt_->params[st.speedParameter].f : 1);
  float prev = ly.norm;
  // For a 2 s state at speed 1.5, a step of 0.1 s adds 0.075. A negative speed runs the time
  // backwards. StateLength never returns zero.
  float cur = prev + dt * s / StateLength(clips);
  // Stored before the events go out, so that a receiver asking for the state info sees the new
  // time.
  ly.norm = cur;
  bool fresh = ly.fresh;
  // Cleared before the events as well: a receiver that plays a state sets it again, and that must
  // not be lost.
  ly.fresh = false;
  unsigned serial = rt_->serial;
  // False means the animator is gone, so no member may be touched after it, `ly` and `rt_`
  // included.
  if (!FireEvents(layer, prev, cur, fresh)) return false;
  // A changed serial also covers a reset, after which `ly` refers to a layer that no longer
  // exists. The new state's transitions wait for the next step.
  if (rt_->serial != serial) return true;  // an event played another state: that one now runs
  CheckTransitions(layer, prev);
  return true;
}

// Sends the events passed between two normalized times. Returns false only when a receiver
// destroyed this animator; being alive but in another state still returns true, and the caller
// finds that out from `serial`.
bool Animator::FireEvents(int layer, float from, float to, bool includeStart) {
  const Runtime::Layer& ly = rt_->layers[layer];
  const AnimatorState& st = controller->layers[layer].states[ly.state];
  auto clips = ClipsOf(st, st.blendParameter >= 0 ? rt_->params[st.blendParameter].f : 0);
  const Weighted* h = Heaviest(clips);  // a blend fires the events of its heaviest clip only
  if (!h || !h->clip || h->clip->events.empty()) return true;
  const AnimationClip& clip = *h->clip;
  const float len = ClipLength(&clip);
  bool forward = to >= from;
  float lo = std::min(from, to), hi = std::max(from, to);
  if (hi - lo > 64) lo = hi - 1;  // a huge step fires one loop's events, not thousands
  // The passes the step touches. A looping clip going from 0.9 to 1.1 covers passes 0 and 1, so an
  // event at time 0 is met as 1.0. A clip that doesn't loop has pass 0 alone, so its events don't
  // come round again.
  int kFirst = clip.loop ? std::max(0, static_cast<int>(std::floor(lo))) : 0;
  int kLast = clip.loop ? std::max(0, static_cast<int>(std::floor(hi))) : 0;
  // Taken at the first event sent: what it runs may destroy us or swap the
  // controller, and the clip must stay alive meanwhile.
  Ref<Animator> self;
  std::shared_ptr<AnimatorController> hold;
  bool sending = false;
  unsigned serial = rt_->serial;
  GameObject* go = gameObject();
  for (int k = kFirst; k <= kLast; ++k) {
    for (const AnimationEvent& e : clip.events) {
      // Event time on the scale of `norm`: at 0.5 s in a 2 s clip, pass 3 gives 3.25. In a blend
      // this uses the clip's own length, so its events stretch along with the state.
      float v = e.time / len + static_cast<float>(k);
      // The step's starting point is left out and its end included, in either direction, so an
      // event lying exactly where two steps meet fires once. `includeStart` makes up for the very
      // first step, which would otherwise miss an event at the entry time.
      bool due = forward ? (v > lo && v <= hi) || (includeStart && v == lo) : (v >= lo && v < hi);
      if (!due) continue;
      if (!sending) self = this, hold = controller, sending = true;
      if (SendMessage(go, e.function, e.arg) == 0 && rt_->warned.insert("event:" + e.function).second)
        Log::Warning("Animation event '", e.function, "' of '", clip.path, "' on '", go->Path(), "' has no receiver");
      // Checked before anything else, since `rt_` went away together with the animator.
      if (!self) return false;
      // The events left belong to a state that no longer plays.
      if (rt_->serial != serial) return true;
    }
  }
  return true;
}

// All conditions must hold, so a transition without conditions always passes here and depends on
// its exit time alone.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  using Op = AnimatorCondition::Op;
  for (const AnimatorCondition& c : t.conditions) {
    const Runtime::ParamValue& p = rt_->params[c.parameter];
    bool isInt = controller->parameters[c.parameter].type == AnimatorParameterType::Int;
    float v = isInt ? static_cast<float>(p.i) : p.f;
    bool ok = false;
    switch (c.op) {
      case Op::Trigger:
      case Op::True:
        ok = p.b;
        break;
      case Op::False:
        ok = !p.b;
        break;
      case Op::Greater:
        ok = v > c.value;
        break;
      case Op::Less:
        ok = v < c.value;
        break;
      case Op::Equals:
        // Compares as whole numbers: a condition value of 2.7 is tested as 2.
        ok = p.i == static_cast<int>(c.value);
        break;
      case Op::NotEqual:
        ok = p.i != static_cast<int>(c.value);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (c.op == AnimatorCondition::Op::Trigger) rt_->params[c.parameter].b = false;
}

// Takes at most one transition. The new state begins at the transition's offset; time by which the
// old state overshot its exit point isn't carried over.
bool Animator::CheckTransitions(int layer, float prevNorm) {
  const AnimatorLayer& al = controller->layers[layer];
  Runtime::Layer& ly = rt_->layers[layer];
  const AnimatorState& st = al.states[ly.state];
  auto clips = ClipsOf(st, st.blendParameter >= 0 ? rt_->params[st.blendParameter].f : 0);
  const Weighted* h = Heaviest(clips);
  bool loops = h && h->clip && h->clip->loop;
  const float cur = ly.norm;
  auto eligible = [&](const AnimatorTransition& t) {
    // A transition from any state back into the running one would restart it on every step while
    // its conditions hold, unless it asks for that.
    if (t.from < 0 && t.to == ly.state && !t.canTransitionToSelf) return false;
    if (t.hasExitTime) {
      if (cur < t.exitTime) return false;
      // Below 1 on a looping state the exit point comes round every loop.
      if (loops && t.exitTime < 1) {
        float frac = cur - std::floor(cur);
        // Catches a step that jumps over the exit point and wraps. With exit time 0.75, going from
        // 1.7 to 2.1 leaves a fraction of 0.1, but the floors of 1.35 and 0.95 differ, so it still
        // counts. From 1.1 to 1.3 both floors are 0 and the transition waits.
        bool crossed = std::floor(cur - t.exitTime) != std::floor(prevNorm - t.exitTime);
        if (frac < t.exitTime && !crossed) return false;
      }
    }
    return ConditionsHold(t);
  };
  auto take = [&](int index) {
    const AnimatorTransition& t = al.transitions[index];
    if (!eligible(t)) return false;
    // Only the transition taken uses up its triggers; one turned down leaves them set for others
    // or for a later step.
    ConsumeTriggers(t);
    EnterState(layer, t.to, t.offset);
    return true;
  };
  // Any-state transitions go before the state's own, each list in its order. The first one taken
  // ends the search, because `st` is the old state from then on.
  for (int i : al.anyStateTransitions)
    if (take(i)) return true;
  for (int i : st.transitions)
    if (take(i)) return true;
  return false;
}

// Looks in the layer's slot first, then in the map shared by all layers, and binds only when both
// miss. Layers playing the same clip therefore share one binding and its key caches. Clips are
// told apart by address, which is why Pose drops the old entries before asking.
anim::ClipBinding& Animator::BindingOf(int layer, int slot, const AnimationClip* clip) {
  Runtime& r = *rt_;
  Runtime::Layer& ly = r.layers[layer];
  if (ly.posed[slot] != clip || !ly.posedBinding[slot]) {
    auto it = r.bindings.find(clip);
    if (it == r.bindings.end())
      it = r.bindings.emplace(clip, std::make_shared<anim::ClipBinding>(anim::ClipBinding::Bind(*clip, gameObject())))
               .first;
    ly.posed[slot] = clip;
    ly.posedBinding[slot] = it->second;
  }
  return *ly.posedBinding[slot];
}

void Animator::Pose() {
  Runtime& r = *rt_;
  if (r.dropBindings) {
    r.bindings.clear(), r.dropBindings = false;
    // The slots own their bindings too, so clearing the map alone would leave them posing through
    // the old ones.
    for (auto& ly : r.layers) ly.posed[0] = ly.posed[1] = nullptr, ly.posedBinding[0] = ly.posedBinding[1] = nullptr;
  }
  for (size_t li = 0; li < r.layers.size(); ++li) {
    const Runtime::Layer& ly = r.layers[li];
    if (ly.state < 0) continue;
    const AnimatorState& st = controller->layers[li].states[ly.state];
    auto clips = ClipsOf(st, st.blendParameter >= 0 ? r.params[st.blendParameter].f : 0);
    anim::ClipBinding* bound[2] = {nullptr, nullptr};
    bool runsCode = false;
    for (size_t i = 0; i < clips.size(); ++i) {
      const Weighted& w = clips.items[i];
      if (!w.clip || w.weight <= 0) continue;
      // Both clips are bound before any value is written, because the choice of path below depends
      // on whether either of them runs code.
      bound[i] = &BindingOf(static_cast<int>(li), static_cast<int>(i), w.clip);
      runsCode |= bound[i]->writesRunCode;
    }
    // A single clip whose writes run no code goes straight to its targets.
    if (!runsCode && clips.size() == 1) {
      if (bound[0]) {
        // The fraction is turned into the clip's own seconds: 2.25 passes of a looping 2 s clip is
        // 4.5 s, which wraps to 0.5. Clips of different lengths in a blend thus stay at the same
        // fraction of their motion.
        float t = clips.items[0].clip->LocalTime(ly.norm * clips.items[0].clip->length);
        for (auto& b : bound[0]->bindings) anim::PoseMixer::WriteAlone(b, t, clips.items[0].weight);
      }
      continue;
    }
    // Otherwise the mix; when a write may run code, what it needs stays alive
    // until the writes are done, and the pose stops if that code changed us.
    Ref<Component> self;
    std::shared_ptr<AnimatorController> ctl;
    if (runsCode) self = this, ctl = controller;
    for (size_t i = 0; i < clips.size(); ++i) {
      if (!bound[i]) continue;
      const Weighted& w = clips.items[i];
      float t = w.clip->LocalTime(ly.norm * w.clip->length);
      for (auto& b : bound[i]->bindings) r.mixer.Add(b, t, w.weight, clips.size() > 1);
      if (runsCode) r.mixer.Keep(ly.posedBinding[i]);
    }
    // The bindings point at curves inside clips that the controller's states hold, so the
    // controller has to outlive the writes too.
    if (runsCode) r.mixer.Keep(ctl);
    // Later layers write over earlier ones.
    r.mixer.Apply(runsCode ? &self : nullptr);
    // `self` is tested first: once the animator is destroyed, `controller` may not be read.
    if (runsCode && (!self || controller != ctl)) return;  // switching an object on ran code that changed us
  }
}

// ---- lifecycle -------------------------------------------------------------

void Animator::OnEnable() {
  // Needed at every enabling, since the system drops animators that are switched off.
  anim::AnimationSystem::Get()->Add(this);
  // The first enabling always starts from the defaults. Later ones do so too, unless
  // keepAnimatorStateOnDisable asks for states, times and parameters to carry on.
  if (!rt_->enabledOnce || !keepAnimatorStateOnDisable) Reset();
  rt_->enabledOnce = true;
}

// ---- the system --------------------------------------------------------------

namespace anim {

AnimationSystem* AnimationSystem::Get() { return Engine::Current()->GetOrAddSystem<AnimationSystem>(); }

void AnimationSystem::Add(Animator* a) {
  // An animator switched off and on again between two updates hasn't been pruned yet; a second
  // entry would advance it twice a frame.
  for (auto& r : animators_)
    if (r.get() == a) return;
  animators_.emplace_back(a);
}

void AnimationSystem::Add(PlayableDirector* d) {
  for (auto& r : directors_)
    if (r.get() == d) return;
  directors_.emplace_back(d);
}

void AnimationSystem::OnAfterUpdate() {
  // Drop the ones gone or switched off; they come back through OnEnable.
  auto prune = [](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& r) { return !r || !r->isActiveAndEnabled(); }),
               list.end());
  };
  prune(animators_);
  prune(directors_);
  // Animators first: a timeline's animation tracks override the state machines.
  size_t n = animators_.size();
  for (size_t i = 0; i < n && i < animators_.size(); ++i) {
    Animator* a = animators_[i].get();
    // Pruning isn't enough: the callbacks of an animator earlier in the list may have destroyed or
    // disabled this one since.
    if (!a || !a->isActiveAndEnabled()) continue;
    a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
  }
  n = directors_.size();
  for (size_t i = 0; i < n && i < directors_.size(); ++i) {
    // Directors get the same treatment, including those that an animator's events have just
    // enabled, as the count is taken after the animators ran.
    PlayableDirector* d = directors_[i].get();
    if (!d || !d->isActiveAndEnabled()) continue;
    d->AdvanceFrame();
  }
}

}  // namespace anim

// Runs during static initialisation. The strings are the names the fields are registered under, so
// renaming one affects whatever refers to it by that name.
static ib::RegisterComponent<Animator> regAnimator("Animator", [](auto& f) {
  f.Field("controller", &Animator::controller);
  f.Field("speed", &Animator::speed);
  f.Enum("updateMode", &Animator::updateMode,
         {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
  f.Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable);
});

}  // namespace ib
