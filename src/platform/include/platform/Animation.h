#pragma once
// Animation clips: authored curves over time that drive properties of an
// object tree by name, plus events that call methods at set times. Clips are
// resources ("*.anim", JSON); the Animator and the timeline play them.
//
// File format:
//   { "length": 1.0,            // seconds; default: the last key or event time
//     "loop": true,             // default false
//     "curves": [
//       { "path": "arm/hand",   // object below the animated one; "" is itself
//         "type": "Transform",  // "Transform", "RectTransform", "GameObject",
//                               // or a registered component type name
//         "property": "localPosition.x",
//         "interp": "linear",   // "linear" (default), "step" or "smooth"
//         "keys": [[0, 0], [0.5, 2], [1, 0]] },          // [time, value]
//       { "type": "Tint", "property": "color",
//         "keys": [{"t": 0, "v": [1, 0, 0, 1]}, {"t": 1, "v": "#00FF00"}] },
//       { "type": "GameObject", "property": "active", "keys": [[0, 1], [0.8, 0]] },
//       { "path": "face", "type": "SpriteRenderer", "property": "sprite",
//         "keys": [[0, "faces/smile"], [0.5, "faces/cry"]] },  // non-numeric: step, read as the field's JSON
//       { "path": "face", "type": "Renderer", "property": "material._Blink", "keys": [[0, 0], [1, 1]] } ],
//     "events": [ { "time": 0.25, "function": "OnRunClick", "arg": "" } ] }
//
// Properties: Transform localPosition, localEulerAngles, localScale;
// RectTransform anchoredPosition, sizeDelta, anchorMin, anchorMax, pivot;
// GameObject active; a component's "enabled"; a registered field by name;
// "material.NAME" / "sharedMaterial.NAME" on a renderer (a number sets a
// float, three or four numbers a colour). A suffix .x/.y/.z/.w, .r/.g/.b/.a or
// [i] animates one channel of a vector or colour value. Numeric keys are
// numbers, arrays of numbers or colour strings; any other JSON value makes the
// curve a step curve fed to the field's file reader.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ib {

class FileReader;
class GameObject;

enum class CurveInterpolation { Linear, Step, Smooth };

/// One animated property: keys sorted by time. Numeric curves keep `dims`
/// floats per key; non-numeric curves (dims 0) keep each key's JSON value.
struct AnimationCurve {
  std::string path;
  std::string type;
  std::string property;
  CurveInterpolation interp = CurveInterpolation::Linear;
  int dims = 0;
  std::vector<float> times;
  std::vector<float> values;          // dims floats per key
  std::vector<nlohmann::json> jsons;  // one per key when dims == 0

  bool numeric() const { return dims > 0; }
  /// Index of the last key at or before `t` (0 before the first key).
  int KeyAt(float t) const;
  /// Numeric value at `t` (seconds) into `out` (dims floats); holds the end keys outside.
  void Evaluate(float t, float* out) const;
  /// The same, starting the key search at `hint` (the key found last time,
  /// which it updates): a curve played forward finds its key at once.
  int KeyAt(float t, int& hint) const;
  void Evaluate(float t, float* out, int& hint) const;
};

/// A method call at a time in a clip, sent to the components of the animated object.
struct AnimationEvent {
  float time = 0;  // seconds
  std::string function;
  std::string arg;
};

class AnimationClip {
 public:
  std::string name;  // the file name without folder and extension
  std::string path;
  float length = 0;  // seconds
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;  // sorted by time

  /// Reads a clip from a parsed JSON value (a file, or a clip written inline in
  /// another file at `where`); null after `r` is told the place and field.
  static std::shared_ptr<AnimationClip> Read(const nlohmann::json& j, const std::string& path, FileReader& r,
                                             const std::string& where);
  static std::shared_ptr<AnimationClip> Parse(const std::string& text, const std::string& path, std::string& error);
  /// Through Resources (cached); logs errors and gives null.
  static std::shared_ptr<AnimationClip> Load(const std::string& path);

  /// Seconds into the clip for a playing time: wrapped when looping, else held at the ends.
  float LocalTime(float t) const;
  /// Poses `root` at `time` seconds (bindings resolved for this call only; no events).
  void SampleAnimation(GameObject* root, float time) const;
};

}  // namespace ib
