#pragma once
// The black cover through which every change of level or main screen passes.
// Its animation calls OnBlack when the cover is opaque and OnComlpete at the
// end; the screen holder keeps the one instance.
#include <functional>

#include "platform/Engine.h"

namespace ib {

class UIBlack : public Component {
 public:
  /// Shows the cover; `onBlack` runs once it is opaque, `onComlpete` once it
  /// has gone. A new Play before the opaque moment replaces the pending pair.
  void Play(std::function<void()> onBlack, std::function<void()> onComlpete = {});
  /// Animation event at the opaque moment: the black step runs on the next tween update.
  void OnBlack();
  /// Animation event at the end: the end step runs and the cover hides.
  void OnComlpete();
  void Hide();

  /// Plays through the scene's transition; without one (bare scenes, tools)
  /// both steps run at once so that the change still happens.
  static void Run(std::function<void()> onBlack, std::function<void()> onComlpete = {});

 private:
  std::function<void()> _onBlack;
  std::function<void()> _onComplete;
};

}  // namespace ib
