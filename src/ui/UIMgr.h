#pragma once
// The screen holder of the main scene: one reference to every screen, each
// put into its first state when the game starts. Screens are reached through
// GameController::Instance->uimgr.
#include "platform/Engine.h"

namespace ib {

class UIGameView;
class UIBlack;
class UIPush;
class UIAdjustView;
class UIChargeView;
class UIEvaluation;
class UIStartView;
class UILogo;
class UISetting;
// Screens that this build does not have yet; their fields stay null.
class UIShopView;
class UIShowBuy;
class UiWheelSurf;
class UiRwardBox;
class UiStarRwardBox;
class UiShowChipFull;
class UINameSetting;
class UIRankView;
class UIChallengeView;
class UIIceGameView;
class UIBallGameView;

class UIMgr : public Component {
 public:
  Ref<UIStartView> startView;
  Ref<UIGameView> gameView;
  Ref<UIShopView> shopview;
  Ref<UIChargeView> chargeView;
  Ref<UIAdjustView> adjustView;
  Ref<UILogo> logo;
  Ref<UIBlack> black;
  Ref<UIShowBuy> showbuy;
  Ref<UIPush> push;
  Ref<UIEvaluation> evaluation;
  Ref<UISetting> settingView;
  Ref<UiWheelSurf> wheelSurfView;
  Ref<UiRwardBox> rwardBoxView;
  Ref<UiStarRwardBox> starRwardBoxView;
  Ref<UiShowChipFull> chipFullView;
  Ref<UINameSetting> nameSettingView;
  Ref<UIRankView> rankView;
  Ref<UIChallengeView> ChallengeView;
  Ref<UIIceGameView> IceGameView;
  Ref<UIBallGameView> BallGameView;

  /// Every screen in its first state; the controller calls it once at start.
  void OnStart();
  /// The level-select view has built its chapter list.
  void SetStartInitFinish() { _startViewInitFinish = true; }
  /// A banner has loaded.
  void SetShowBannerLayout() { _bannerAding = true; }
  void SetAdLayout();

  bool uiInitFinish() const { return _uiInitFinish; }
  bool adLayout() const { return _adLayout; }
  bool bannerAding() const { return _bannerAding; }

  void Update() override;

  /// Logs, once per run and name, that a screen the game asked for is not in the scene.
  static void Absent(const char* screen);
  /// The running controller's screen holder, or null before it is set up.
  static UIMgr* Current();

 private:
  bool _adLayout = false;
  bool _uiInitFinish = false;
  bool _startViewInitFinish = false;
  bool _bannerAding = false;
};

}  // namespace ib
