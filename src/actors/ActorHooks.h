#pragma once
// Calls the characters make into screens and services of other modules that
// the level flow's hooks do not cover. Each is empty until its module installs
// it; an empty hook is skipped, as an absent screen or sound player is.
#include <functional>
#include <string>

namespace ib {

struct ActorHooks {
  std::function<void()> hintLoseLevel;                 ///< HintMgr.LoseLevel: a loss that reloads the level
  std::function<void(const std::string&)> soundEvent;  ///< GameSound.EventPlay("ELECTRIC", "BREAKINGGLASS")
  std::function<void()> vibrate;                       ///< PhoneVibrate.Vibrate
  std::function<void(int)> gameViewSetOldStar;         ///< UIGameView.oldStarValue before a win

  static ActorHooks& Get();
  /// Empties every hook (tests).
  static void Reset();
};

}  // namespace ib
