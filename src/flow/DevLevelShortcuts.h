#pragma once
// Development shortcuts while the game has no title screen, in-level view and
// win panel: R enters the current level again, N the next one, and in the
// window build a won level leads on to the next after a short pause and a
// returning player goes straight to the current level. Goes away when the
// screens that do these things exist.
#include "platform/Engine.h"

namespace ib {

class Level;

class DevLevelShortcuts : public Component {
 public:
  /// Seconds from a recorded win to entering the next level, unless the level
  /// changes otherwise first; below 0 never (and no entry in place of the
  /// title screen either: headless runs).
  float nextLevelDelay = -1;

  void Update() override;

 private:
  bool startChecked_ = false;
  int seenWins_ = 0;
  float nextAt_ = -1;
  Ref<Level> wonLevel_;
};

}  // namespace ib
