#pragma once
// The calls the game makes into screens and services that are not written
// yet. Each hook is empty until something installs it (tests, tools); the
// game skips an empty hook exactly as it skips a screen or a service that is
// absent from the scene. A screen or service that lands is called directly
// and its hooks go; no hook is ever added.
#include <functional>
#include <string>

namespace ib {

/// One table per process; the flow reads it on every call, so a module may
/// install or clear a hook at any time (tests clear all of them).
struct GameHooks {
  // Screen holder and title screen.
  std::function<void(bool)> logoShow;                          ///< UILogo.Show(show)
  std::function<void(bool)> startViewShow;                     ///< UIStartView.Show(show): the level-select view
  std::function<void(int, int)> startViewSetCurrentChalLevel;  ///< UIStartView.SetCurrentChalLevel(chap, level)
  std::function<void()> startViewOnLevelWin;                   ///< UIStartView.OnLevelWin
  std::function<void()> nameSettingShow;                       ///< UINameSetting shown (nickname screen)
  std::function<void(int)> adjustViewShow;  ///< touch calibration screen, with the screen to return to
  std::function<void(int)> chargeViewShow;  ///< coin top-up screen, with the screen to return to

  // Reward box of the in-level view.
  std::function<void(bool)> levelBoxFirstWin;  ///< levelBox.isShowAddText and isPlayEffect

  // Level background.
  std::function<void(int)> levelBgEnterLevel;  ///< UiLevelBgController.EnterLevel(index)

  /// Told of every stage event besides the gameplay log (tools that watch attempts end).
  std::function<void(float, const std::string&)> onStageData;

  // Tables.
  std::function<void()> tablesUnloadAll;  ///< TableDatabase.UnLoadAll

  static GameHooks& Get();
  /// Empties every hook (tests).
  static void Reset();
};

}  // namespace ib
