#pragma once
// Timelines: authored sequences ("*.timeline", JSON) that switch objects on
// and off, play clips on them and call methods at set times; the
// PlayableDirector component plays one on its object (story levels).
//
// File format (object paths are relative to the director's object; ".." goes up):
//   { "duration": 4.0,          // seconds; default: the end of the last clip or event
//     "tracks": [
//       { "type": "activation", "path": "props/end",
//         "clips": [ {"start": 3.5, "end": 4.0} ],      // active inside, inactive outside
//         "postPlayback": "leaveAsIs" },                // on Stop: "active", "inactive", "revert", "leaveAsIs"
//       { "type": "animation", "path": "boy",
//         "clips": [ {"start": 0, "clip": "anims/boy_walk", "duration": 2, "clipIn": 0, "speed": 1} ] },
//       { "type": "signal", "path": "caption",
//         "events": [ {"time": 2, "function": "OnSay", "arg": "hello", "retroactive": false} ] } ] }
// A clip range holds from its start up to (not including) its end, except
// that a range reaching the timeline's end includes it, so that jumping to
// the end shows what the last frame shows. An animation clip poses its object
// at the clip's local time (clipIn + (t - start) x speed, wrapped when the
// clip loops, else held) and fires the clip's events while playing; where
// clips overlap the later one wins; after a clip its end pose holds until the
// next one starts; before the first clip nothing is posed. Signals fire when playback passes their time;
// a jump forward by SetTime fires only the retroactive ones it skips.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/GameObject.h"

namespace ib {

enum class TimelineTrackType { Activation, Animation, Signal };
enum class ActivationPostPlayback { LeaveAsIs, Active, Inactive, Revert };

struct TimelineClip {
  double start = 0;
  double duration = 0;  // seconds on the timeline
  double clipIn = 0;    // seconds into the animation clip at `start`
  float speed = 1;
  std::shared_ptr<AnimationClip> clip;  // animation tracks only
  double end() const { return start + duration; }
};

struct TimelineSignal {
  double time = 0;
  std::string function;
  std::string arg;
  bool retroactive = false;
};

struct TimelineTrack {
  TimelineTrackType type = TimelineTrackType::Activation;
  std::string name;
  std::string path;  // target object, from the director's object
  bool muted = false;
  std::vector<TimelineClip> clips;      // sorted by start
  std::vector<TimelineSignal> signals;  // sorted by time
  ActivationPostPlayback postPlayback = ActivationPostPlayback::LeaveAsIs;
};

/// The authored timeline; shared between directors, never changed while playing.
class TimelineAsset {
 public:
  std::string path;
  double duration = 0;  // seconds
  std::vector<TimelineTrack> tracks;

  static std::shared_ptr<TimelineAsset> Parse(const std::string& text, const std::string& path, std::string& error);
  static std::shared_ptr<TimelineAsset> Load(const std::string& path);
};

enum class PlayState { Stopped, Paused, Playing };
/// What happens at the end: hold the last frame (and keep playing), loop, or stop.
enum class DirectorWrapMode { Hold, Loop, None };
enum class DirectorUpdateMode { GameTime, UnscaledGameTime, Manual };

/// Plays a timeline on its object, advanced once a frame after the
/// every-frame callbacks (on game time unless timeUpdateMode says otherwise).
/// playOnAwake starts it when the object is first enabled. While the
/// component or its object is off, the timeline does not advance.
class PlayableDirector : public Component {
 public:
  std::shared_ptr<TimelineAsset> playableAsset;
  bool playOnAwake = true;
  DirectorWrapMode extrapolationMode = DirectorWrapMode::Hold;
  DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
  double initialTime = 0;  // where Play starts after a stop, seconds

  /// Called after the state changes (never in the middle of an evaluation's writes).
  std::function<void(PlayableDirector&)> played, paused, stopped;

  /// Starts from time() (initialTime after a stop) when stopped; continues when paused; nothing when playing.
  void Play();
  void Play(std::shared_ptr<TimelineAsset> asset);
  /// Holds the current time; the tracks keep what they show.
  void Pause();
  /// Continues after Pause; nothing when stopped or playing.
  void Resume();
  /// Ends playback: activation tracks apply their post-playback state, time returns to initialTime.
  void Stop();
  /// Applies the tracks at the current time now, whatever the state.
  void Evaluate();

  /// Seconds into the timeline.
  double time() const { return time_; }
  /// Jumps to `t` (clamped to 0..duration); shown at the next evaluation (the next frame while playing).
  void SetTime(double t);
  double duration() const { return playableAsset ? playableAsset->duration : 0; }
  PlayState state() const { return state_; }

  /// Advances by `dt` seconds and evaluates (Manual mode, or tests).
  void Advance(double dt);
  /// The frame loop's step: Advance by this frame's delta in the chosen clock.
  void AdvanceFrame();

  PlayableDirector();
  ~PlayableDirector() override;
  void Awake() override;
  void OnEnable() override;

 private:
  struct Runtime;
  void EvaluateAt(double prev, double t, bool playing, bool jumped, bool includeStart);
  void Bind();
  void ApplyPostPlayback();
  double time_ = 0;
  PlayState state_ = PlayState::Stopped;
  std::unique_ptr<Runtime> rt_;
};

}  // namespace ib
