#include "ui/UIMgr.h"

#include <set>
#include <string>

#include "challenge/LevelType.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "services/AdmobManager.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UINameSetting.h"
#include "ui/UIPush.h"
#include "ui/UIRankView.h"

namespace ib {

namespace {
RegisterComponent<UIMgr> reg("UIMgr", [](auto& f) {
  f.Field("gameView", &UIMgr::gameView);
  f.Field("black", &UIMgr::black);
  f.Field("push", &UIMgr::push);
  f.Field("nameSettingView", &UIMgr::nameSettingView);
  f.Field("rankView", &UIMgr::rankView);
});
}  // namespace

void UIMgr::Absent(const char* screen) {
  static std::set<std::string> told;
  if (!told.insert(screen).second) return;
  Log::Info("UIMgr: no ", screen, " in this scene; skipped");
}

void UIMgr::OnStart() {
  if (!logo) Absent("UILogo");
  if (!startView) Absent("UIStartView");
  if (gameView)
    gameView->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
  else
    Absent("UIGameView");
  // Shop, top-up, calibration, nickname, rank list, challenge menu and the
  // challenge views come next in this order once the scene has them.
  if (nameSettingView)
    nameSettingView->Show(false);
  else
    Absent("UINameSetting");
  if (rankView)
    rankView->Show(false);
  else
    Absent("UIRankView");
  if (black)
    black->Hide();
  else
    Absent("UIBlack");
  // Rating prompt, settings, wheel, both reward boxes and the chips popup likewise.
  _uiInitFinish = true;
}

void UIMgr::Awake() {
  AdmobManager::setShowBannerLayout = [self = Ref<UIMgr>(this)] {
    if (self) self->SetShowBannerLayout();
  };
}

void UIMgr::OnDestroy() {
  if (AdmobManager::setShowBannerLayout) AdmobManager::setShowBannerLayout = nullptr;
}

void UIMgr::SetAdLayout() {
  if (!_uiInitFinish || !_startViewInitFinish) return;
  _adLayout = true;
  Log::Info("SetAdLayout");
}

void UIMgr::Update() {
  if (_bannerAding && !_adLayout) SetAdLayout();
}

}  // namespace ib
