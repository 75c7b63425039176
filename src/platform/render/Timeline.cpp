// Timelines: reading "*.timeline" files and the PlayableDirector that plays them.
#include "platform/Timeline.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "AnimationBinding.h"
#include "AnimationSystem.h"
#include "platform/ComponentRegistry.h"
#include "platform/FileReader.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {
namespace {

// Reads the fields common to all tracks, then either the events of a signal track or the clips of
// the other two types. False means the whole file is rejected, and `tr` may then be half filled;
// ReadTimeline drops it.
bool ReadTrack(const Json& tj, TimelineTrack& tr, FileReader& r, const std::string& where) {
  if (!tj.is_object()) return r.Fail(where, "must be an object");
  static const std::pair<const char*, TimelineTrackType> kTypes[] = {{"activation", TimelineTrackType::Activation},
                                                                     {"animation", TimelineTrackType::Animation},
                                                                     {"signal", TimelineTrackType::Signal}};
  if (!r.Name(tj, "type", tr.type, kTypes, where, true)) return false;
  if (!r.String(tj, "path", tr.path, where) || !r.String(tj, "name", tr.name, where) ||
      !r.Bool(tj, "muted", tr.muted, where))
    return false;
  static const std::pair<const char*, ActivationPostPlayback> kPostPlayback[] = {
      {"leaveAsIs", ActivationPostPlayback::LeaveAsIs},
      {"active", ActivationPostPlayback::Active},
      {"inactive", ActivationPostPlayback::Inactive},
      {"revert", ActivationPostPlayback::Revert}};
  if (!r.Name(tj, "postPlayback", tr.postPlayback, kPostPlayback, where)) return false;

  if (tr.type == TimelineTrackType::Signal) {
    auto es = tj.find("events");
    if (es == tj.end() || !es->is_array()) return r.Fail(where, "a signal track needs an 'events' array");
    for (size_t i = 0; i < es->size(); ++i) {
      const Json& e = (*es)[i];
      std::string w = where + " event " + std::to_string(i);
      if (!e.is_object()) return r.Fail(w, "must be an object");
      TimelineSignal s;
      if (!r.NonNegative(e, "time", s.time, w, true)) return false;
      auto f = e.find("function");
      if (f == e.end() || !f->is_string() || f->get<std::string>().empty()) return r.Fail(w, "needs a 'function'");
      s.function = f->get<std::string>();
      // A string argument is passed on as it is; any other value becomes its JSON text, so 3
      // arrives as "3" and true as "true".
      if (auto a = e.find("arg"); a != e.end()) s.arg = a->is_string() ? a->get<std::string>() : a->dump();
      if (!r.Bool(e, "retroactive", s.retroactive, w)) return false;
      tr.signals.push_back(std::move(s));
    }
    // EvaluateAt sends signals in this order, and the stable sort keeps signals of equal time in
    // file order.
    std::stable_sort(tr.signals.begin(), tr.signals.end(),
                     [](const TimelineSignal& a, const TimelineSignal& b) { return a.time < b.time; });
    return true;
  }

  auto cs = tj.find("clips");
  if (cs == tj.end() || !cs->is_array()) return r.Fail(where, "needs a 'clips' array");
  for (size_t i = 0; i < cs->size(); ++i) {
    const Json& c = (*cs)[i];
    std::string w = where + " clip " + std::to_string(i);
    if (!c.is_object()) return r.Fail(w, "must be an object");
    TimelineClip tc;
    if (!r.NonNegative(c, "start", tc.start, w, true)) return false;
    if (tr.type == TimelineTrackType::Activation) {
      double end = -1;
      if (c.contains("end")) {
        if (!r.NonNegative(c, "end", end, w)) return false;
        // An activation clip may give its end or its duration; a start of 2 and an end of 5 become
        // a duration of 3. Equal values are allowed and give a clip of length zero.
        if (end < tc.start) return r.Fail(w, "'end' is before 'start'");
        tc.duration = end - tc.start;
      } else if (!r.NonNegative(c, "duration", tc.duration, w, true)) {
        return false;
      }
    } else {
      auto clip = c.find("clip");
      if (clip == c.end()) return r.Fail(w, "needs a 'clip'");
      if (clip->is_string()) {
        tc.clip = AnimationClip::Load(clip->get<std::string>());
        if (!tc.clip) {
          // One broken clip leaves a gap in the story rather than no story.
          Log::Error("Timeline ", r.file(), ": ", w, ": cannot load clip '", clip->get<std::string>(), "'");
          // Leaves the clip out of tr.clips, so later clips there have smaller indices than the
          // `i` used in messages.
          continue;
        }
      } else if (clip->is_object()) {
        tc.clip = AnimationClip::Read(*clip, r.file() + "#" + w, r, w);
        // Unlike a missing clip file, a broken inline clip is an error in the timeline itself and
        // rejects it.
        if (!tc.clip) return false;
      } else {
        return r.Fail(w, "'clip' must be a path or an inline clip");
      }
      if (auto s = c.find("speed"); s != c.end()) {
        // The speed divides the clip's length below, so zero cannot be let through.
        if (!s->is_number() || !(s->get<float>() > 0)) return r.Fail(w, "'speed' must be a number > 0");
        tc.speed = s->get<float>();
      }
      if (!r.NonNegative(c, "clipIn", tc.clipIn, w)) return false;
      // The default duration plays the rest of the clip once: length 4, clipIn 1 and speed 2 give
      // 1.5 seconds. A clipIn past the end gives 0. A "duration" in the file replaces this.
      tc.duration = std::max(0.0, (tc.clip->length - tc.clipIn) / tc.speed);
      if (!r.NonNegative(c, "duration", tc.duration, w)) return false;
    }
    tr.clips.push_back(std::move(tc));
  }
  // EvaluateAt finds the active animation clip by walking back from the end, which needs the clips
  // ordered by start.
  std::stable_sort(tr.clips.begin(), tr.clips.end(),
                   [](const TimelineClip& a, const TimelineClip& b) { return a.start < b.start; });
  return true;
}

std::shared_ptr<TimelineAsset> ReadTimeline(FileReader& r, const Json& j) {
  auto tl = std::make_shared<TimelineAsset>();
  tl->path = r.file();
  if (auto ts = j.find("tracks"); ts != j.end()) {
    if (!ts->is_array()) return r.Fail("tracks", "must be an array"), nullptr;
    for (size_t i = 0; i < ts->size(); ++i) {
      TimelineTrack tr;
      if (!ReadTrack((*ts)[i], tr, r, "track " + std::to_string(i))) return nullptr;
      tl->tracks.push_back(std::move(tr));
    }
  }
  double end = 0;
  for (auto& t : tl->tracks) {
    for (auto& c : t.clips) end = std::max(end, c.end());
    for (auto& s : t.signals) end = std::max(end, s.time);
  }
  // By default a timeline ends with its last clip or signal; a "duration" in the file may make it
  // longer or shorter.
  tl->duration = end;
  if (!r.NonNegative(j, "duration", tl->duration, "")) return nullptr;
  return tl;
}

// A clip holds its start but not its end, so of two adjoining clips only the second is on at the
// seam. One that reaches the timeline's end includes it: with duration 5, a clip from 3 to 5 is
// still on at t = 5, where Hold stays.
bool Contains(const TimelineClip& c, double t, double duration) {
  if (t < c.start) return false;
  return t < c.end() || (c.end() >= duration && t <= c.end());
}

}  // namespace

std::shared_ptr<TimelineAsset> TimelineAsset::Parse(const std::string& text, const std::string& path,
                                                    std::string& error) {
  return ReadJsonFile<TimelineAsset>(text, path, "a timeline", error, ReadTimeline);
}

std::shared_ptr<TimelineAsset> TimelineAsset::Load(const std::string& path) {
  return Resources::Load<TimelineAsset>(path);
}

// ---- the director ------------------------------------------------------------

struct PlayableDirector::Runtime {
  // Compared for identity only and never dereferenced, so it need not keep the asset alive.
  const TimelineAsset* bound = nullptr;
  std::vector<Ref<GameObject>> targets;  // per track
  std::vector<bool> initialActive;       // per track, recorded when playback starts (for "revert")
  bool recorded = false;
  // Animation clip bindings per (track, clip).
  std::unordered_map<uint64_t, std::shared_ptr<anim::ClipBinding>> bindings;
  anim::PoseMixer mixer;
  bool fresh = false;   // events at the start time are still due
  bool jumped = false;  // SetTime since the last evaluation
  double jumpFrom = 0;
  unsigned serial = 0;  // changes on Stop, Play from stopped, SetTime: stops a running evaluation
  // Keys carry a prefix for the kind of warning. The set is never cleared, so each problem is
  // logged once per director.
  std::set<std::string> warned;
};

PlayableDirector::PlayableDirector() : rt_(std::make_unique<Runtime>()) {}
PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::Bind() {
  Runtime& r = *rt_;
  // While the asset and its track count are unchanged, the targets and clip bindings found so far
  // are kept. Callers can therefore call this before each evaluation at little cost.
  if (r.bound == playableAsset.get() && r.targets.size() == (playableAsset ? playableAsset->tracks.size() : 0)) return;
  r.bound = playableAsset.get();
  r.targets.assign(playableAsset ? playableAsset->tracks.size() : 0, Ref<GameObject>());
  r.initialActive.assign(r.targets.size(), false);
  r.recorded = false;
  r.bindings.clear();
}

void PlayableDirector::Play() {
  if (!playableAsset) {
    if (rt_->warned.insert("noasset").second)
      Log::Warning("PlayableDirector on '", gameObject()->Path(), "' has no timeline to play");
    return;
  }
  if (state_ == PlayState::Playing) return;
  // Only a start from Stopped prepares a new playback; from Paused the time, pending events and
  // recorded flags carry on untouched.
  if (state_ == PlayState::Stopped) {
    Bind();
    time_ = std::clamp(time_, 0.0, duration());
    rt_->fresh = true;
    rt_->jumped = false;
    // The next evaluation takes a new snapshot of the active flags, so "revert" goes back to the
    // state before this playback, not an earlier one.
    rt_->recorded = false;
    rt_->serial++;
  }
  state_ = PlayState::Playing;
  if (played) played(*this);
}

void PlayableDirector::Play(std::shared_ptr<TimelineAsset> asset) {
  if (asset != playableAsset) {
    // Stopping comes before the swap, because the post-playback actions need the old asset's
    // tracks and their targets.
    if (state_ != PlayState::Stopped) Stop();
    playableAsset = std::move(asset);
  }
  Play();
}

void PlayableDirector::Pause() {
  if (state_ != PlayState::Playing) return;
  state_ = PlayState::Paused;
  if (paused) paused(*this);
}

void PlayableDirector::Resume() {
  if (state_ != PlayState::Paused) return;
  state_ = PlayState::Playing;
  if (played) played(*this);
}

void PlayableDirector::Stop() {
  if (state_ == PlayState::Stopped) return;
  Ref<PlayableDirector> self(this);
  // The serial and state change before any other code can run: an evaluation further up the stack
  // then ends, and a nested Stop() returns at once.
  rt_->serial++;
  state_ = PlayState::Stopped;
  ApplyPostPlayback();
  // Switching objects on or off may have destroyed this director, so no member may be touched
  // until this has been checked.
  if (!self) return;
  time_ = initialTime;
  rt_->jumped = false;
  if (stopped) stopped(*this);
}

// Only moves the clock; the objects follow at the next Advance(), even while paused, or at
// Evaluate(). While stopped it just sets where Play() will start.
void PlayableDirector::SetTime(double t) {
  // Clamping would let NaN through, and every later time comparison would then fail.
  if (!std::isfinite(t)) {
    Log::Warning("PlayableDirector on '", gameObject()->Path(), "': time ", t, " ignored");
    return;
  }
  t = std::clamp(t, 0.0, duration());
  // Several jumps before one evaluation count as a single jump from the first origin: moving 2 to
  // 5 and then to 8 is evaluated as 2 to 8. This must run before `jumped` is set.
  if (!rt_->jumped) rt_->jumpFrom = time_;
  rt_->jumped = state_ != PlayState::Stopped;
  rt_->serial++;
  time_ = t;
}

void PlayableDirector::ApplyPostPlayback() {
  // The targets are indexed by track, so they only fit the asset they were bound for.
  if (!playableAsset || rt_->bound != playableAsset.get()) return;
  // SetActive() can run code that replaces playableAsset; this copy keeps the tracks alive through
  // the loop.
  auto asset = playableAsset;
  Ref<PlayableDirector> self(this);
  for (size_t i = 0; i < asset->tracks.size(); ++i) {
    const TimelineTrack& tr = asset->tracks[i];
    if (tr.type != TimelineTrackType::Activation || tr.muted) continue;
    GameObject* go = rt_->targets[i].get();
    if (!go) continue;
    bool want;
    switch (tr.postPlayback) {
      case ActivationPostPlayback::Active:
        want = true;
        break;
      case ActivationPostPlayback::Inactive:
        want = false;
        break;
      case ActivationPostPlayback::Revert:
        // Without a snapshot there is no earlier state to return to, as when playback stops before
        // its first evaluation.
        if (!rt_->recorded) continue;
        want = rt_->initialActive[i];
        break;
      default:
        continue;
    }
    if (go->activeSelf() != want) go->SetActive(want);
    if (!self) return;
  }
}

void PlayableDirector::Evaluate() {
  if (!playableAsset) return;
  Bind();
  // With both `playing` and `jumped` false, this applies activation and poses at the current time
  // but sends no clip events or signals.
  EvaluateAt(time_, time_, false, false, false);
}

void PlayableDirector::AdvanceFrame() {
  switch (timeUpdateMode) {
    case DirectorUpdateMode::GameTime:
      Advance(Time::deltaTime());
      break;
    case DirectorUpdateMode::UnscaledGameTime:
      Advance(Time::unscaledDeltaTime());
      break;
    case DirectorUpdateMode::Manual:
      // In this mode time moves only when something calls Advance() itself.
      break;
  }
}

// Moves the clock by dt and evaluates the step just passed. A pending jump is handled before the
// Playing test, so a paused director still shows its new time.
void PlayableDirector::Advance(double dt) {
  if (!playableAsset || state_ == PlayState::Stopped) return;
  Bind();
  Runtime& r = *rt_;
  if (r.jumped) {
    // A jump shows the new time this frame; playing goes on from it next frame.
    r.jumped = false;
    // Both flags are cleared before evaluating, so a SetTime() made by a callback stays pending
    // for the next call. Events at the old start time are no longer due after a jump.
    r.fresh = false;
    EvaluateAt(r.jumpFrom, time_, false, true, false);
    return;
  }
  if (state_ != PlayState::Playing) return;
  const double dur = duration();
  double prev = time_;
  // A negative dt counts as 0, so time never runs backwards here.
  double t = prev + std::max(0.0, dt);
  bool fresh = r.fresh;
  r.fresh = false;
  if (t < dur) {
    // The clock is set before the evaluation, so callbacks see the new time and a SetTime() of
    // theirs is not overwritten.
    time_ = t;
    EvaluateAt(prev, t, true, false, fresh);
    return;
  }
  switch (extrapolationMode) {
    case DirectorWrapMode::Hold:
      time_ = dur;
      // The director goes on playing at the end. Later frames step from dur to dur, an empty
      // interval that sends no event twice.
      EvaluateAt(prev, dur, true, false, fresh);
      return;
    case DirectorWrapMode::None: {
      Ref<PlayableDirector> self(this);
      unsigned serial = r.serial;
      time_ = dur;
      EvaluateAt(prev, dur, true, false, fresh);
      // A callback may have destroyed, stopped or moved the director during the last step;
      // stopping now would undo a restart or a jump.
      if (self && rt_->serial == serial && state_ != PlayState::Stopped) Stop();
      return;
    }
    case DirectorWrapMode::Loop: {
      // fmod by zero would give NaN, so an empty timeline stays at 0.
      if (dur <= 0) {
        time_ = 0;
        EvaluateAt(0, 0, false, false, false);
        return;
      }
      Ref<PlayableDirector> self(this);
      unsigned serial = r.serial;
      // Finish this loop's events, then start the next loop.
      EvaluateAt(prev, dur, true, false, fresh);
      if (!self || rt_->serial != serial) return;
      // With dur 10, a step from 9.5 to 10.5 is evaluated as 9.5 to 10 and then 0 to 0.5. The
      // second part includes its start, so events at 0 are sent in each new loop.
      time_ = std::fmod(t, dur);
      EvaluateAt(0, time_, true, false, true);
      return;
    }
  }
}

namespace {
// The track fills the upper 32 bits and the clip the lower: track 1, clip 2 gives 0x100000002.
// Keys stay distinct while clip indices fit in 32 bits.
uint64_t BindingKey(size_t track, size_t clip) { return (static_cast<uint64_t>(track) << 32) | clip; }
}  // namespace

// Brings the tracks to time t in their stored order and sends what fell due after prev, up to and
// including t; `includeStart` adds events exactly at prev. Bind() must have run, since targets are
// looked up by track index. Activation and poses depend on t alone, events on the whole step.
void PlayableDirector::EvaluateAt(double prev, double t, bool playing, bool jumped, bool includeStart) {
  std::shared_ptr<TimelineAsset> asset = playableAsset;  // alive even if a callback swaps it
  Runtime& r = *rt_;
  Ref<PlayableDirector> self(this);
  const unsigned serial = r.serial;
  const double dur = asset->duration;
  GameObject* me = gameObject();
  // Checked after calls that may run other code. `self` comes first because rt_, and with it `r`,
  // is gone once the director is destroyed.
  auto alive = [&] { return self && rt_->serial == serial; };

  // Targets, and their active flags before this playback for "revert".
  for (size_t i = 0; i < asset->tracks.size(); ++i) {
    // Targets not found, or destroyed since, are searched for again on each evaluation, so an
    // object created later is picked up.
    if (r.targets[i]) continue;
    const std::string& p = asset->tracks[i].path;
    GameObject* go = me->FindChild(p);
    if (go)
      r.targets[i] = go;
    else if (r.warned.insert("path:" + p).second)
      Log::Warning("Timeline '", asset->path, "' on '", me->Path(), "': no object '", p, "' for track ", i);
  }
  // The snapshot must come before the track loop, which changes these very flags.
  if (!r.recorded) {
    for (size_t i = 0; i < asset->tracks.size(); ++i)
      if (GameObject* go = r.targets[i].get()) r.initialActive[i] = go->activeSelf();
    r.recorded = true;
  }

  for (size_t i = 0; i < asset->tracks.size(); ++i) {
    const TimelineTrack& tr = asset->tracks[i];
    GameObject* go = r.targets[i].get();
    if (tr.muted || !go) continue;
    switch (tr.type) {
      case TimelineTrackType::Activation: {
        // Outside all of its clips an activation track switches its object off.
        bool want = false;
        for (auto& c : tr.clips) want = want || Contains(c, t, dur);
        if (go->activeSelf() != want) go->SetActive(want);
        break;
      }
      case TimelineTrackType::Animation: {
        // The last clip started by t poses the object; past its end its end pose holds.
        for (size_t k = tr.clips.size(); k-- > 0;) {
          const TimelineClip& c = tr.clips[k];
          // Counting down through the sorted clips, the first one not after t is the latest
          // started. Before the first clip the object is left as it is.
          if (t < c.start) continue;
          auto& b = r.bindings[BindingKey(i, k)];
          if (!b) b = std::make_shared<anim::ClipBinding>(anim::ClipBinding::Bind(*c.clip, go));
          double at = std::min(t, c.end());
          // For start 2, clipIn 1 and speed 2, t = 5 gives 1 + 3 * 2 = 7 seconds, which LocalTime
          // then maps into the clip.
          float local = c.clip->LocalTime(static_cast<float>(c.clipIn + (at - c.start) * c.speed));
          for (auto& x : b->bindings) r.mixer.Add(x, local, 1);
          // The binding and the asset go to the mixer along with the pose, since a write could
          // make this director drop its own references to them.
          r.mixer.Keep(b);
          r.mixer.Keep(asset);
          // A write may switch on code that destroys this director, and the mixer with it.
          const Ref<Component> owner(this);
          r.mixer.Apply(&owner);
          break;
        }
        if (!playing || !alive()) break;
        // Clip events passed in this step, on the animated object.
        for (const TimelineClip& c : tr.clips) {
          // Passes over clips that the step from prev to t does not touch.
          if (prev > c.end() || t < c.start || c.clip->events.empty()) continue;
          const AnimationClip& clip = *c.clip;
          // lo and hi are the step in clip time, cut to the clip's span. With start 2, clipIn 0
          // and speed 2, a step from 2.5 to 3 covers 1 to 2.
          double lo = c.clipIn + (std::max(prev, c.start) - c.start) * c.speed;
          double hi = c.clipIn + (std::min(t, c.end()) - c.start) * c.speed;
          // An event exactly at lo was sent as the previous step's hi, unless the clip is only
          // entered now or playback just started.
          bool startDue = includeStart || prev < c.start;
          const double len = clip.length > 0 ? clip.length : 0;
          // Counts the repeats begun by hi: 5 seconds into a 2-second loop gives 2, so an event at
          // 0.5 is tried at 0.5, 2.5 and 4.5. Testing len avoids a division by zero.
          int loops = clip.loop && len > 0 ? std::min(64, static_cast<int>(std::floor(hi / len))) : 0;
          for (int n = 0; n <= loops; ++n) {
            for (const AnimationEvent& e : clip.events) {
              double v = e.time + n * len;
              if (!((v > lo && v <= hi) || (startDue && v == lo))) continue;
              if (SendMessage(go, e.function, e.arg) == 0 && r.warned.insert("event:" + e.function).second)
                Log::Warning("Animation event '", e.function, "' of '", clip.path, "' on '", go->Path(),
                             "' has no receiver");
              if (!alive()) return;
            }
          }
        }
        break;
      }
      case TimelineTrackType::Signal: {
        if (!playing && !jumped) break;
        for (const TimelineSignal& s : tr.signals) {
          // A step from 1 to 2 sends a signal at 2 but not one at 1, which the step before has
          // sent. A jump backwards finds nothing due.
          bool due = (s.time > prev && s.time <= t) || (includeStart && !jumped && s.time == prev);
          // Signals skipped over by a jump are sent only if marked retroactive.
          if (!due || (jumped && !s.retroactive)) continue;
          if (SendMessage(go, s.function, s.arg) == 0 && r.warned.insert("signal:" + s.function).second)
            Log::Warning("Timeline '", asset->path, "': signal '", s.function, "' on '", go->Path(),
                         "' has no receiver");
          if (!alive()) return;
        }
        break;
      }
    }
    // Covers the activation and pose branches, whose changes can also run code that stops or
    // destroys the director.
    if (!alive()) return;
  }
}

void PlayableDirector::Awake() {
  // If something called Play() before Awake(), the running time is kept.
  if (state_ == PlayState::Stopped) time_ = initialTime;
  if (playOnAwake && playableAsset) Play();
}

void PlayableDirector::OnEnable() { anim::AnimationSystem::Get()->Add(this); }

// The comma expression gives the registration a value, so that it runs while static objects are
// initialised.
static const bool kTimelineLoader = (RegisterFileLoader<TimelineAsset>({".timeline"}, "timeline"), true);

static ib::RegisterComponent<PlayableDirector> regDirector("PlayableDirector", [](auto& f) {
  f.Field("playableAsset", &PlayableDirector::playableAsset);
  f.Field("playOnAwake", &PlayableDirector::playOnAwake);
  f.Enum("extrapolationMode", &PlayableDirector::extrapolationMode,
         {{"Hold", DirectorWrapMode::Hold}, {"Loop", DirectorWrapMode::Loop}, {"None", DirectorWrapMode::None}});
  f.Enum("timeUpdateMode", &PlayableDirector::timeUpdateMode,
         {{"GameTime", DirectorUpdateMode::GameTime},
          {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime},
          {"Manual", DirectorUpdateMode::Manual}});
  // Read by hand because negative times are refused. The second function copies the value from one
  // director to another.
  f.Custom(
      "initialTime",
      [](PlayableDirector& d, const Json& j, LoadContext&, std::string& err) {
        if (!j.is_number() || j.get<double>() < 0) return err = "expected a number >= 0", false;
        d.initialTime = j.get<double>();
        return true;
      },
      [](PlayableDirector& d, const PlayableDirector& s) { d.initialTime = s.initialTime; });
});

}  // namespace ib
