/*
 * Holds the references to the screens and puts them into their first state, logging those the
 * scene lacks. It also gathers three signals, screens ready, chapter list built and banner loaded,
 * and marks the banner layout as done once all have arrived, in whatever order.
 */
#include "ui/UIMgr.h"

#include <set>
#include <string>

#include "challenge/LevelType.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "ui/UIAdjustView.h"
#include "ui/UIBlack.h"
#include "ui/UIChargeView.h"
#include "ui/UIEvaluation.h"
#include "ui/UIGameView.h"
#include "ui/UILogo.h"
#include "ui/UINameSetting.h"
#include "ui/UIPush.h"
#include "ui/UIRankView.h"
#include "ui/UISetting.h"
#include "ui/UIStartView.h"

namespace ib {

namespace {
RegisterComponent<UIMgr> reg("UIMgr", [](auto& f) {
  f.Field("gameView", &UIMgr::gameView);
  f.Field("startView", &UIMgr::startView);
  f.Field("logo", &UIMgr::logo);
  f.Field("black", &UIMgr::black);
  f.Field("push", &UIMgr::push);
  f.Field("adjustView", &UIMgr::adjustView);
  f.Field("evaluation", &UIMgr::evaluation);
  f.Field("chargeView", &UIMgr::chargeView);
  f.Field("nameSettingView", &UIMgr::nameSettingView);
  f.Field("rankView", &UIMgr::rankView);
  f.Field("settingView", &UIMgr::settingView);
});
}  // namespace

void UIMgr::Absent(const char* screen) {
  // The set lives for the whole run and is shared by all callers; insert reports false for a name
  // already told, which ends the call silently.
  static std::set<std::string> told;
  if (!told.insert(screen).second) return;
  Log::Info("UIMgr: no ", screen, " in this scene; skipped");
}

UIMgr* UIMgr::Current() {
  GameController* c = GameController::Instance.get();
  return c ? c->uimgr.get() : nullptr;
}

// The title and level select are both shown, and the others start hidden. Each reference is tested
// on its own, so a missing screen doesn't stop the rest from being set up.
void UIMgr::OnStart() {
  if (logo)
    logo->Show(true);
  else
    Absent("UILogo");
  if (startView) {
    startView->Show(true);
    // The coroutine is started on this component rather than on the view whose chapter list it
    // builds.
    StartCoroutine(startView->InitUI());
  } else {
    Absent("UIStartView");
  }
  if (gameView)
    gameView->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
  else
    Absent("UIGameView");
  if (chargeView)
    chargeView->Show(false, UIChargeView::EBeforView::home);
  else
    Absent("UIChargeView");
  if (adjustView)
    adjustView->Show(false, UIAdjustView::EBeforview::Mission);
  else
    Absent("UIAdjustView");
  if (nameSettingView)
    nameSettingView->Show(false);
  else
    Absent("UINameSetting");
  if (rankView)
    rankView->Show(false);
  else
    Absent("UIRankView");
  if (settingView)
    settingView->OnHide();
  else
    Absent("UISetting");
  // The challenge menu and the challenge views come next once the scene has them.
  if (black)
    black->Hide();
  else
    Absent("UIBlack");
  if (evaluation)
    evaluation->OnHide();
  else
    Absent("UIEvaluation");
  // The wheel, both reward boxes and the chips popup likewise.
  _uiInitFinish = true;
}

// Leaves the flag unset until both the screens and the chapter list are ready, so an early call is
// harmless and may be repeated.
void UIMgr::SetAdLayout() {
  if (!_uiInitFinish || !_startViewInitFinish) return;
  _adLayout = true;
  Log::Info("SetAdLayout");
}

// Polls because the banner may load before the screens are ready; after SetAdLayout succeeds, the
// flag stops further calls.
void UIMgr::Update() {
  if (_bannerAding && !_adLayout) SetAdLayout();
}

}  // namespace ib
