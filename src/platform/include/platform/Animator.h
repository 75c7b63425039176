#pragma once
// Animation state machines: a controller (authored "*.controller" JSON) with
// layers of states, each playing a clip or a 1D blend of clips, and the
// transitions between them; the Animator component runs one on its object.
//
// File format:
//   { "parameters": [ {"name": "Dropdown", "type": "float", "default": 0},
//                     {"name": "open2", "type": "trigger"},
//                     {"name": "grounded", "type": "bool"}, {"name": "count", "type": "int"} ],
//     "layers": [ {
//       "name": "Base Layer",                 // default "Base Layer"
//       "default": "idle",                    // default: the first state
//       "states": [
//         {"name": "idle", "clip": "anims/boy_idle", "speed": 1, "tag": "calm"},
//         {"name": "Drop.DropBegLeft", "clip": {...inline clip...}},   // inside the "Drop" sub-machine
//         {"name": "Land", "speedParameter": "landSpeed",
//          "blend": {"parameter": "Dropdown",
//                    "children": [{"threshold": 0, "clip": "a"}, {"threshold": 1, "clip": "b"}]}} ],
//       "transitions": [
//         {"from": "Drop.DropBegLeft", "to": "Land", "exitTime": 1},           // when the state ends
//         {"from": "Any", "to": "Run", "conditions": [{"parameter": "run"}]},   // a trigger, from any state
//         {"from": "Run", "to": "Land", "offset": 0.2,
//          "conditions": [{"parameter": "Dropdown", "op": ">", "value": 0.5},
//                         {"parameter": "grounded", "op": "false"}]} ] } ] }
// A state's full path is "<layer>.<name>" ("Base Layer.Drop.DropBegLeft"),
// its short name the last part. Condition ops: none for a trigger; "true" /
// "false" for a bool (default "true"); ">" "<" for a float; ">" "<" "==" "!="
// for an int. Transitions switch at once (no cross-fade); per update a layer
// takes at most one, any-state transitions first, then the state's own in
// file order. "canTransitionToSelf" (any-state only) defaults to false.
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Animation.h"
#include "platform/GameObject.h"

namespace ib {

namespace anim {
struct ClipBinding;
}

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  enum class Op { Trigger, True, False, Greater, Less, Equals, NotEqual };
  int parameter = -1;  // index into the controller's parameters
  Op op = Op::Trigger;
  float value = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index in the layer; -1: any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalised; below 1 it is checked on every loop
  float offset = 0;    // normalised start time in the target state
  bool canTransitionToSelf = false;
};

struct BlendChild {
  std::shared_ptr<AnimationClip> clip;
  float threshold = 0;
  float timeScale = 1;
};

struct AnimatorState {
  std::string name;      // path in the layer: "Drop.DropBegLeft"
  std::string fullPath;  // "Base Layer.Drop.DropBegLeft"
  int fullPathHash = 0, shortNameHash = 0, nameHash = 0, tagHash = 0;
  std::string tag;
  float speed = 1;
  int speedParameter = -1;              // a float parameter multiplying the speed; -1: none
  std::shared_ptr<AnimationClip> clip;  // null for an empty state or a blend tree
  int blendParameter = -1;              // >= 0: a 1D blend tree over `blend`
  std::vector<BlendChild> blend;        // sorted by threshold
  std::vector<int> transitions;         // indices into the layer's transitions
};

struct AnimatorLayer {
  std::string name = "Base Layer";
  std::vector<AnimatorState> states;
  int defaultState = 0;
  std::vector<AnimatorTransition> transitions;
  std::vector<int> anyStateTransitions;
  /// State index by full path, short name or in-layer path hash; -1 when missing.
  int FindState(int hash) const;
};

/// The authored state machine. Shared between animators (a resource); never changed while playing.
class AnimatorController {
 public:
  std::string path;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  static std::shared_ptr<AnimatorController> Parse(const std::string& text, const std::string& path,
                                                   std::string& error);
  static std::shared_ptr<AnimatorController> Load(const std::string& path);
  /// Parameter index by name hash, or -1.
  int FindParameter(int hash) const;

 private:
  friend class ControllerReader;
  std::unordered_map<int, int> paramByHash_;
};

/// The current state of a layer as game code reads it.
struct AnimatorStateInfo {
  int fullPathHash = 0;
  int shortNameHash = 0;
  int nameHash = 0;  // hash of the path inside the layer
  int tagHash = 0;
  /// Whole part: loops done; fraction: progress in the current loop. Keeps
  /// growing past 1 on a state that does not loop.
  float normalizedTime = 0;
  float length = 0;  // seconds of one loop at speed 1
  float speed = 1;
  bool loop = false;
  /// True for the state's full path ("Base Layer.Run"), its short name ("Run") or its in-layer path.
  bool IsName(const std::string& name) const;
  bool IsTag(const std::string& tag) const;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

/// Runs a controller on its object: the current state of every layer poses the
/// object tree once a frame, after the every-frame callbacks, on game time
/// (scaled) unless `updateMode` says otherwise. Disabling the component or
/// its object resets it to the default states and parameters on the next
/// enable, unless keepAnimatorStateOnDisable.
class Animator : public Component {
 public:
  /// Play(): start the state unless it is already the current one (then it goes on).
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  std::shared_ptr<AnimatorController> controller;
  float speed = 1;  // multiplies every state's speed; 0 holds the pose
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  bool keepAnimatorStateOnDisable = false;

  /// The stable 32-bit hash (CRC-32) that names states and parameters.
  static int StringToHash(const std::string& s);

  /// Replaces the controller; states and parameters start over.
  void SetController(std::shared_ptr<AnimatorController> c);
  /// Switches to a state by name (full path, in-layer path or short name) or
  /// hash. layer -1: the first layer that has it. normalizedTime: where to
  /// start (0 = the beginning); kKeepTime starts it only when not current.
  /// An unknown state logs a warning and leaves the current one playing.
  void Play(const std::string& state, int layer = -1, float normalizedTime = kKeepTime);
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  bool HasState(int layer, int stateHash) const;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetFloat(const std::string& name, float v);
  float GetFloat(const std::string& name) const;
  void SetBool(const std::string& name, bool v);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int v);
  int GetInteger(const std::string& name) const;
  void SetTrigger(int hash);
  void ResetTrigger(int hash);
  void SetFloat(int hash, float v);
  float GetFloat(int hash) const;
  void SetBool(int hash, bool v);
  bool GetBool(int hash) const;
  void SetInteger(int hash, int v);
  int GetInteger(int hash) const;

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  int layerCount() const;
  std::string GetLayerName(int layer) const;
  int GetLayerIndex(const std::string& name) const;

  /// Advances by `dt` seconds (before speed), fires events, takes transitions
  /// and poses the tree. The frame loop calls it; tests may too.
  void Advance(float dt);
  /// Forgets the resolved curve targets (after objects below were replaced).
  void Rebind();

  Animator();
  ~Animator() override;
  void OnEnable() override;

 private:
  struct Runtime;
  friend struct AnimatorAccess;
  bool Ready() const;
  int Param(int hash, AnimatorParameterType type, const char* what, const std::string* name) const;
  void SetParam(int hash, const std::string* name, AnimatorParameterType type, float f, int i, bool b);
  void Reset();
  void PlayHash(int hash, int layer, float normalizedTime, const std::string& nameForLog);
  void EnterState(int layer, int state, float normalizedTime);
  // Both false when an event destroyed the animator.
  bool AdvanceLayer(int layer, float dt);
  bool FireEvents(int layer, float from, float to, bool includeStart);
  bool CheckTransitions(int layer, float prevNorm);
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void Pose();
  anim::ClipBinding& BindingOf(int layer, int slot, const AnimationClip* clip);

  std::unique_ptr<Runtime> rt_;
};

}  // namespace ib
