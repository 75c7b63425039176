#pragma once
// Private to the animation code: curves of a clip resolved against an object
// tree, and the weighted mix of several clips' values before they are written.
#include <memory>
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace ib::anim {

enum class TargetKind {
  LocalPosition,
  LocalEuler,
  LocalScale,
  AnchoredPosition,
  SizeDelta,
  AnchorMin,
  AnchorMax,
  Pivot,
  Active,
  Enabled,
  Field,      // numeric view of a registered field
  FieldJson,  // the field's file reader, fed the key's JSON
  MaterialFloat,
  MaterialColor,
};

struct Binding {
  const AnimationCurve* curve = nullptr;
  TargetKind kind = TargetKind::Field;
  Ref<GameObject> go;
  Ref<Component> comp;
  const FieldInfo* field = nullptr;
  int channel = -1;     // one channel of the target value; -1: from the first channel on
  int targetDims = 1;   // floats in the whole target value
  bool shared = false;  // sharedMaterial rather than the renderer's own copy
  std::string materialProperty;
  int lastKey = -1;  // step/JSON curves: the key written last (written again only when it changes)
  int keyHint = -1;  // where the curve's key search starts: the key found last
};

/// A clip's curves resolved below one root object. Unresolved curves are
/// logged once, at bind time, and left out.
struct ClipBinding {
  const AnimationClip* clip = nullptr;
  std::vector<Binding> bindings;
  /// Some write switches an object or a component, or reads a field from
  /// JSON: it may run code that changes or destroys what is being posed.
  bool writesRunCode = false;

  static ClipBinding Bind(const AnimationClip& clip, GameObject* root);
  /// Key caches forget what was written (a state or timeline clip starts again).
  void ResetKeys();
};

/// Sums the weighted values of the clips playing on one tree, then writes
/// them: numbers as the weighted mean, step and JSON values from the heaviest clip.
class PoseMixer {
 public:
  /// `merge`: other clips may animate the same targets (a blend); a single
  /// clip's curves go straight in.
  void Add(Binding& b, float clipTime, float weight, bool merge = false);
  /// Keeps what owns the added bindings and curves alive until Apply has
  /// written them, even if a callback run by a write destroys their owner.
  void Keep(std::shared_ptr<const void> owner) { keep_.push_back(std::move(owner)); }
  /// Writes and clears. Writing may run callbacks (activation), so it is
  /// last; `owner`, when given, holds this mixer, and once it is gone after
  /// the writes the mixer is not touched again.
  void Apply(const Ref<Component>* owner = nullptr);
  /// Add and Apply of one clip alone in the mix, for clips whose writes run
  /// no code: each value is written as soon as it is known.
  static void WriteAlone(Binding& b, float clipTime, float weight);

 private:
  struct Entry {
    Binding* binding;   // the representative that is written through
    Binding* heaviest;  // for step and JSON values
    float heaviestWeight = -1;
    int heaviestKey = 0;
    float sum[4] = {0, 0, 0, 0};
    float weight = 0;
  };
  std::vector<Entry> entries_;
  std::vector<std::shared_ptr<const void>> keep_;
};

/// Reads keys and writes a value to the target; shared by the mixer and tests.
void WriteNumbers(Binding& b, const float* v, int n);
void WriteJson(Binding& b, int key);

}  // namespace ib::anim
