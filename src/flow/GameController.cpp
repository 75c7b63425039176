/*
 * Wires the main scene together at start-up, then passes level requests on to the level manager it
 * owns. Awake creates that manager, publishes the instance and hands the configurations to the
 * data layer; Start then shows the title screen or enters the saved level, and asks the server for
 * the function switches. The title, nickname and calibration screens leave the current level
 * before they open. Getters answer with a default when there is no manager, but calls such as Win
 * or EnterNextLevel use it unchecked and so need Awake to have run.
 */
#include "flow/GameController.h"

#include "data/ResourcesUtility.h"
#include "data/TimerUtility.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "flow/LevelBodies.h"
#include "platform/AssetBundles.h"
#include "platform/ComponentRegistry.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "services/NotificationManager.h"
#include "services/RankDateMgr.h"
#include "services/RemoteConfig.h"
#include "ui/HintMgr.h"
#include "ui/UIAdjustView.h"
#include "ui/UIChargeView.h"
#include "ui/UIGameView.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UINameSetting.h"
#include "ui/UIPush.h"
#include "ui/UIStartView.h"

namespace ib {

Ref<GameController> GameController::Instance;

namespace {

// abConfigs in a file: an array of configuration resource paths, one per A/B group.
bool ReadAbConfigs(GameController& c, const Json& j, LoadContext& ctx, std::string& err) {
  if (!j.is_array()) return err = "expected an array of configuration paths", false;
  // Filled aside and moved in only after each path has loaded, so one bad element leaves the
  // controller's earlier list untouched.
  std::vector<std::shared_ptr<GameConfig>> configs;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) return err = "element " + std::to_string(i) + ": expected a path", false;
    auto config = std::make_shared<GameConfig>();
    if (!GameConfig::Load(j[i].get<std::string>(), *config))
      return err = "element " + std::to_string(i) + ": cannot load '" + j[i].get<std::string>() + "'", false;
    configs.push_back(std::move(config));
  }
  c.abConfigs = std::move(configs);
  return true;
}

RegisterComponent<GameController> reg("GameController", [](auto& f) {
  f.Field("testABType", &GameController::testABType);
  // Copying a controller copies the pointers, so both controllers share the same loaded
  // configurations.
  f.Custom("abConfigs", ReadAbConfigs, [](GameController& d, const GameController& s) { d.abConfigs = s.abConfigs; });
  f.Field("showDebugStory", &GameController::showDebugStory);
  f.Field("testscene", &GameController::testscene);
  f.Field("TargetFrameRate", &GameController::TargetFrameRate);
  f.Field("uimgr", &GameController::uimgr);
});

}  // namespace

Level* GameController::level() const { return GameLevelMgr ? GameLevelMgr->level.get() : nullptr; }

void GameController::SetLevel(Level* l) {
  if (GameLevelMgr) GameLevelMgr->level = l;
}

GameConfig* GameController::gameConfig() const {
  int group = DataMgr::GetDeviceAbType();
  if (group < 0 || group >= static_cast<int>(abConfigs.size()) || !abConfigs[group]) {
    Log::Error("GameController: no configuration for A/B group ", group);
    return nullptr;
  }
  // The configuration stays owned by abConfigs, so callers must not delete it or keep the pointer
  // once that list is replaced.
  return abConfigs[group].get();
}

int GameController::CurrStar() const { return GameLevelMgr ? GameLevelMgr->CurrStar : 1; }

void GameController::SetCurrStar(int star) {
  if (GameLevelMgr) GameLevelMgr->CurrStar = star;
}

void GameController::Awake() {
  Engine::Current()->targetFrameRate = TargetFrameRate;
  GameLevelMgr = std::make_unique<ib::GameLevelMgr>();
  // Set after the manager is created, so code reached by the calls below that finds the instance
  // finds a manager too.
  Instance = this;
  // Level loads run on the controller and end with it.
  ResourcesUtility::SetCoroutineHost(this);

  // Every reader reaches the configuration through the data layer; hand it ours.
  if (abConfigs.size() != 4) Log::Error("GameController: abConfigs needs 4 configurations, has ", abConfigs.size());
  // A wrong count is logged but does not stop start-up. The copy is bounded by both sizes: with 2
  // configurations slots 0 and 1 are filled and the rest keep their default, while surplus ones
  // are ignored.
  AbConfigs slots;
  for (size_t i = 0; i < slots.size() && i < abConfigs.size(); ++i) slots[i] = abConfigs[i];
  GameConfigs::SetAbConfigs(slots);
  DataMgr::ResetRunState();

  RankDateMgr = gameObject()->AddComponent<ib::RankDateMgr>();
  RankDateMgr->OnGetRankInfos();
  UMeng::Instance().Init();
  TimerUtility::InitTimerTaskPool(20);
  DataMgr::TryInitMaxLevel();
}

void GameController::Start() {
  // A run from the source tree has no bundles; the loader then reads the files themselves.
  if (AssetBundleManager& bundles = AssetBundleManager::Main(); bundles.HasManifest()) bundles.Initialize();
  // The screens start before OnGameStart, which may show the logo or enter a level straight away.
  if (!testscene && uimgr) uimgr->OnStart();
  OnGameStart();
  RequestSwichtData();
  NotificationManager::Instance().UpdateNotification();
}

void GameController::LateUpdate() { TimerUtility::OnUpdate(); }

void GameController::OnApplicationFocus(bool focus) { TimerUtility::OnApplicationFocus(focus); }

void GameController::OnDestroy() {
  // A newer controller may have taken over the instance by now; the check keeps this one from
  // clearing its entry.
  if (Instance.get() == this) Instance = nullptr;
}

// Chooses by the player's highest level. With a startLogoLevel of 5, a highest level of 5 or more
// shows the title screen and stops there, while 4 enters the saved level at once. A missing
// configuration counts as being below the threshold.
void GameController::OnGameStart() {
  if (testscene) return;
  const GameConfig* config = gameConfig();
  UILogo* logo = uimgr ? uimgr->logo.get() : nullptr;
  if (config && DataMgr::GetMaxLevel() >= config->startLogoLevel) {
    if (logo) {
      logo->Show(true);
      return;
    }
    // Screens without a title screen: a returning player plays on rather than look at nothing.
    if (!uimgr) return;
    // Reached when there is a screen holder but no logo in it; control then falls through to the
    // level entry below.
    UIMgr::Absent("UILogo");
  }
  if (logo) logo->Show(false);
  // Read from Start rather than Awake, so GameApp::Boot can still switch it off after it has
  // instantiated the scene.
  if (!enterLevelAtStart) return;
  int chap = DataMgr::GetCurrentChap(true);
  int level = DataMgr::GetCurrentLevel(chap, true);
  EnterLevel(chap, level, true);
}

namespace {

// What ShowStart and ShowNickName share: leave the level for a screen.
void LeaveLevel(GameController& c) {
  c.UnloadCurrentLevel();
  if (c.uimgr && c.uimgr->gameView) c.uimgr->gameView->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
}

}  // namespace

void GameController::ShowStart() {
  if (testscene) return;
  LeaveLevel(*this);
  if (UIStartView* start = uimgr ? uimgr->startView.get() : nullptr) {
    start->Show(true);
    // Unloading a level does not reset the chapter and level indices, so the view still receives
    // the place just left.
    start->SetCurrentChalLevel(GetCurrentChapIndex(), GetCurrentLevelIndex());
  }
  if (HintMgr* hint = HintMgr::Current()) hint->ResetWarnParam();
}

void GameController::ShowNickName() {
  if (testscene) return;
  LeaveLevel(*this);
  if (uimgr && uimgr->nameSettingView)
    uimgr->nameSettingView->Show(true);
  else
    UIMgr::Absent("UINameSetting");
  if (UIStartView* start = uimgr ? uimgr->startView.get() : nullptr)
    start->SetCurrentChalLevel(GetCurrentChapIndex(), GetCurrentLevelIndex());
  if (HintMgr* hint = HintMgr::Current()) hint->ResetWarnParam();
}

// The number is cast as it is, so callers must pass a value of UIAdjustView::EBeforview.
void GameController::ShowAdjust(int beforview) {
  if (testscene) return;
  LeaveLevel(*this);
  if (uimgr && uimgr->adjustView)
    uimgr->adjustView->Show(true, static_cast<UIAdjustView::EBeforview>(beforview));
  else
    UIMgr::Absent("UIAdjustView");
}

// Unlike the other screens, this one does not leave the level, which stays loaded meanwhile.
void GameController::ShowCharge(int eBeforView) {
  if (testscene) return;
  if (!uimgr || !uimgr->chargeView) {
    UIMgr::Absent("UIChargeView");
    return;
  }
  uimgr->chargeView->Show(true, static_cast<UIChargeView::EBeforView>(eBeforView));
}

void GameController::UnloadCurrentLevel() {
  if (testscene) return;
  GameLevelMgr->UnloadCurrentLevel();
}

void GameController::EnterLevel(int chapindex, int levelindex, bool blogEnter) {
  if (testscene) return;
  GameLevelMgr->EnterLevel(chapindex, levelindex, blogEnter);
}

void GameController::EnterCurrentLevel(bool blogEnter) { GameLevelMgr->EnterCurrentLevel(blogEnter); }

void GameController::EnterNextLevel() { GameLevelMgr->EnterNextLevel(); }

// Without a manager the level number is -1, but the two indices below are 0, which is also a real
// chapter and level; they cannot be used to tell whether a level was entered.
int GameController::GetCurLevelNo() const { return GameLevelMgr ? GameLevelMgr->GetCurLevelNo() : -1; }
int GameController::GetCurrentChapIndex() const { return GameLevelMgr ? GameLevelMgr->GetCurChapIndex() : 0; }
int GameController::GetCurrentLevelIndex() const { return GameLevelMgr ? GameLevelMgr->GetCurLevelIndex() : 0; }

void GameController::Begin() { GameLevelMgr->Begin(); }
void GameController::StartPlaying() { GameLevelMgr->StartPlaying(); }
void GameController::Win() { GameLevelMgr->Win(); }
int GameController::GetLevelScore() const { return GameLevelMgr ? GameLevelMgr->GetLevelScore() : 0; }
bool GameController::CaptureScreen(bool dev) { return GameLevelMgr->CaptureScreen(dev); }

void GameController::CreatePrompt() {
  Level* l = level();
  if (!l) {
    Log::Warning("GameController.CreatePrompt: no level is loaded");
    return;
  }
  // The qualifier picks the free function; the plain name would find this method, which takes no
  // arguments.
  ib::CreatePrompt(l->gameObject(), GetCurrentChapIndex(), GetCurrentLevelIndex());
}

void GameController::OnInkChanged(int ink) {
  if (testscene) return;
  if (uimgr && uimgr->gameView) {
    // The view's return value is the star count. It stays in the manager until Win reads it.
    SetCurrStar(uimgr->gameView->UpdateProcessBar(ink));
  } else if (Level* l = level()) {
    // Without the in-level view the stars still follow the level's thresholds.
    SetCurrStar(l->StarsForInk(ink));
  }
}

void GameController::PlayAds(int type, std::function<void()> complete, int level) {
  AdmobManager* ads = AdmobManager::Instance;
  if (!ads) {
    // Nothing is shown and complete is not run here, so a caller must not depend on it being
    // called.
    Log::Info("GameController.PlayAds: no ad manager in this scene");
    return;
  }
  if (type == 0) {
    ads->GameOver();
    return;
  }
  // The reward must be in place before the video is asked for. Setting it replaces an action left
  // from an earlier request.
  ads->rewardAction = [complete = std::move(complete), type, level] {
    if (complete) complete();
    GameLog::SendAd(static_cast<AdNode::ADWELFARE>(type), level);
  };
  ads->UserOptToWatchAd();
}

void GameController::Push(std::function<void()> callback) {
  if (uimgr && uimgr->push) uimgr->push->Show(callback);
  if (callback) callback();
}

std::string GameController::GetSwitchURL() const { return Settings::ApiHost() + "/api/functionswitch.php"; }

void GameController::RequestSwichtData() {
  // Back to the defaults first, so they apply until a valid answer arrives, and for good when no
  // request is sent.
  _switchData = SwitchData();
  if (testscene || Settings::ApiHost().empty()) return;
  // The answer can arrive after the controller is destroyed, so the handler tests this reference
  // instead of using a bare pointer. A failed request is passed on as empty text, which
  // OnSwitchAnswer rejects.
  Ref<GameController> self = this;
  Http::Get(GetSwitchURL(), [self](const HttpResult& r) {
    if (self) self->OnSwitchAnswer(r.ok ? r.body : "");
  });
}

bool GameController::OnSwitchAnswer(const std::string& text) {
  std::optional<Json> j = text.empty() ? std::nullopt : JsonParse(text, "switch answer");
  // Read into a fresh record and applied as a whole. An answer with shop 1 and a text for ad is
  // refused entirely, so shop does not change either; one with shop alone is accepted and leaves
  // the other two at their defaults.
  SwitchData data;
  bool ok = j && j->is_object();
  // Members the record lacks are ignored; one it has must be a number.
  for (auto [key, field] : {std::pair{"shop", &data.shop}, {"ad", &data.ad}, {"ad_interval", &data.ad_interval}}) {
    if (!ok || !j->contains(key)) continue;
    const Json& v = (*j)[key];
    // Compared as 64 bits before narrowing, so 3000000000 is refused rather than wrapped into a
    // different 32-bit number.
    if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
      ok = false;
      break;
    }
    *field = v.get<int32_t>();
  }
  if (!ok) {
    Log::Error("Request Php SwichtData failed!");
    return false;
  }
  _switchData = data;
  Log::Info("function switches: shop=", data.shop, " ad=", data.ad, " ad_interval=", data.ad_interval);
  // Written for each accepted answer, also when it lacks ad_interval; the default of SwitchData is
  // stored then.
  DataMgr::ShowAdInterval = static_cast<float>(data.ad_interval);
  return true;
}

// Exactly 1 switches a function on; 0, 2 and negative numbers count as off. The last return covers
// a value outside the enum.
bool GameController::CheckFunSwitch(EFunctionSwitch type) const {
  switch (type) {
    case EFunctionSwitch::eShop:
      return _switchData.shop == 1;
    case EFunctionSwitch::eAd:
      return _switchData.ad == 1;
  }
  return false;
}

void GameController::RunSequence(Coroutine co) { StartCoroutine(std::move(co)); }

}  // namespace ib
