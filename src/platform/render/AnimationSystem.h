#pragma once
// Private: the engine system that advances animators and timeline players
// once a frame, after the every-frame callbacks and before the after-frame
// ones, so game code reads this frame's pose in its after-frame callbacks.
#include <vector>

#include "platform/Engine.h"

namespace ib {
class Animator;
class PlayableDirector;
}  // namespace ib

namespace ib::anim {

class AnimationSystem : public EngineSystem {
 public:
  /// The current engine's system, made on first use.
  static AnimationSystem* Get();
  /// Takes part from now while active and enabled; adding twice is harmless.
  void Add(Animator* a);
  void Add(PlayableDirector* d);
  void OnAfterUpdate() override;

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<PlayableDirector>> directors_;
};

}  // namespace ib::anim
