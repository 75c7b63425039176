/*
 * Requests and shows a banner, an interstitial and a rewarded video, and runs the caller's action
 * when a reward is earned. Awake has to come before Start, because the ad events subscribed there
 * reach the manager through a weak reference to the cell Awake creates. Banner and interstitial
 * objects are replaced over time and get their handlers anew in Subscribe, while the shared video
 * gets its own once in Start. OnDestroy empties the cell, after which late ad events do nothing.
 */
#include "services/AdmobManager.h"

#include "data/DataMgr.h"
#include "data/TimerUtility.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "services/GameLog.h"
#include "ui/UIMgr.h"

namespace ib {

static RegisterComponent<AdmobManager> kAdmobReg("AdmobManager", [](auto& f) {
  f.Enum("testStyle", &AdmobManager::testStyle,
         {{"None", AdmobManager::AdmobTest::None},
          {"OfficialTest", AdmobManager::AdmobTest::OfficialTest},
          {"DeviceTest", AdmobManager::AdmobTest::DeviceTest}});
  f.Field("TestDeviceCode", &AdmobManager::TestDeviceCode);
  f.Field("appId", &AdmobManager::appId);
  f.Field("bannerUnitId", &AdmobManager::bannerUnitId);
  f.Field("interstitialUnitId", &AdmobManager::interstitialUnitId);
  f.Field("rewardedUnitId", &AdmobManager::rewardedUnitId);
});

void AdmobManager::Awake() {
  Instance = this;
  // A shared cell holding the manager's address, not owning the manager. Handlers lock the weak
  // pointer and then test the address, which covers both a freed cell and one emptied by
  // OnDestroy.
  self_ = std::make_shared<AdmobManager*>(this);
  officialTest = deviceTest = false;
  testDevice.clear();
  switch (testStyle) {
    case AdmobTest::OfficialTest:
      officialTest = true;
      break;
    case AdmobTest::DeviceTest:
      deviceTest = true;
      // The device code is copied only in this mode; CreateAdRequest adds it to each request when
      // `deviceTest` is set.
      testDevice = TestDeviceCode;
      break;
    default:
      break;
  }
}

void AdmobManager::Start() {
  Log::Info("AdmobManager app id: ", GetAppId());
  ads::AdNetwork::Initialize(GetAppId());
  RequestBanner();
  RequestInterstitial();
  rewardBasedVideo = &ads::RewardedVideoAd::Instance();
  // The video lives as long as the application; its handlers reach this
  // manager only while it exists.
  std::weak_ptr<AdmobManager*> weak = self_;
  // Wraps a function so that it runs only while the manager exists, passing the manager in as the
  // first argument. The inner lambda is generic, so it takes whatever argument type the event has.
  auto with = [weak](auto fn) {
    return [weak, fn](const auto& arg) {
      if (auto p = weak.lock(); p && *p) fn(**p, arg);
    };
  };
  auto& v = *rewardBasedVideo;
  v.OnAdLoaded += with([](AdmobManager&, const ads::AdEventArgs&) {
    Log::Info("-----------HandleRewardBasedVideoLoaded event received");
    outputMessage = "Loaded";
  });
  v.OnAdFailedToLoad += with([](AdmobManager&, const ads::AdEventArgs& args) {
    Log::Error("-----------HandleRewardBasedVideoFailedToLoad event received with message: ", args.message);
    outputMessage = "Error";
  });
  v.OnAdOpening +=
      with([](AdmobManager&, const ads::AdEventArgs&) { Log::Info("HandleRewardBasedVideoOpened event received"); });
  v.OnAdStarted +=
      with([](AdmobManager&, const ads::AdEventArgs&) { Log::Info("HandleRewardBasedVideoStarted event received"); });
  v.OnAdClosed += with([](AdmobManager& m, const ads::AdEventArgs&) {
    Log::Info("HandleRewardBasedVideoClosed event received");
    outputMessage.clear();
    // Closing one video starts loading the next, so a later request to watch can find one ready.
    m.RequestRewardBasedVideo();
  });
  v.OnAdLeavingApplication += with([](AdmobManager&, const ads::AdEventArgs&) {
    Log::Info("HandleRewardBasedVideoLeftApplication event received");
  });
  // Off the frame loop: touch nothing of the manager here, only schedule.
  v.OnAdRewarded += [weak](const ads::Reward& reward) {
    // The reward is captured by value because the event's argument may be gone when the timer
    // fires. The weak pointer is only copied here; it is locked inside the task.
    TimerUtility::CreateTimerTask(
        0.1f,
        [weak, reward] {
          if (auto p = weak.lock(); p && *p) (*p)->HandleRewardBasedVideoRewarded(reward);
        },
        "rewardBasedVideo rewarded");
  };
  RequestRewardBasedVideo();
}

void AdmobManager::OnDestroy() {
  // Emptied first, so that an event raised by the Destroy calls below no longer finds the manager.
  if (self_) *self_ = nullptr;
  if (bannerView) bannerView->Destroy();
  if (interstitial) interstitial->Destroy();
  shownInterstitial_.reset();
  if (Instance == this) Instance = nullptr;
}

std::string AdmobManager::GetAppId() const { return appId; }

// 1 is the banner and 2 the interstitial; any other number, such as the 3 used for the video,
// gives the rewarded unit.
std::string AdmobManager::GetUnitId(int type) const {
  if (type == 1) return bannerUnitId;
  if (type == 2) return interstitialUnitId;
  return rewardedUnitId;
}

ads::AdRequest AdmobManager::CreateAdRequest() const {
  ads::AdRequest r;
  if (deviceTest) r.testDevices.push_back(testDevice);
  return r;
}

void AdmobManager::ShowBannerAd(bool flag) {
  if (!bannerView) return;
  // Without a controller the remote switch keeps its default: on.
  GameController* controller = GameController::Instance.get();
  // When the remote switch is off, a request to show hides the banner instead of leaving it as it
  // was.
  if (flag && (!controller || controller->CheckFunSwitch(GameController::EFunctionSwitch::eAd))) {
    Log::Info("ShowBannerAd!!!!!!!!!!");
    bannerView->Show();
  } else {
    bannerView->Hide();
  }
}

void AdmobManager::GameOver() {
  // Without a loaded interstitial this call only starts a load: nothing is shown, logged or
  // recorded as the last ad, and the ad becomes available to a later call.
  if (!interstitial || !interstitial->IsLoaded()) {
    RequestInterstitial();
    return;
  }
  GameLog::AdOpen();
  DataMgr::SetLastShowAd();
  interstitial->Show();
}

void AdmobManager::ShowPageAd() { GameOver(); }

void AdmobManager::UserOptToWatchAd() {
  bool loaded = rewardBasedVideo && rewardBasedVideo->IsLoaded();
  Log::Info("展示激励视频广告 rewardBasedVideo.IsLoaded", loaded ? "True" : "False");
  if (loaded) {
    rewardBasedVideo->Show();
  } else {
    Log::Error("广告未加载");
    RequestRewardBasedVideo();
  }
}

void AdmobManager::ShowVideoAd(std::function<void()> action) {
  // Only the latest action is kept. It runs from HandleRewardBasedVideoRewarded, about 0.1 seconds
  // after the reward event, not when the video opens or closes.
  rewardAction = std::move(action);
  UserOptToWatchAd();
}

bool AdmobManager::CheckVideaLoaded() {
  if (!rewardBasedVideo) return false;
  // Asking has a side effect: if no video is ready, a load is started. The state is then read
  // again, so the answer reflects the moment after the request.
  if (!rewardBasedVideo->IsLoaded()) RequestRewardBasedVideo();
  return rewardBasedVideo->IsLoaded();
}

// Handlers belong to the ad object, so each new banner or interstitial must pass through here
// before LoadAd, or its first events would be missed.
void AdmobManager::Subscribe(ads::Ad& ad) {
  std::weak_ptr<AdmobManager*> weak = self_;
  using Handler = void (AdmobManager::*)(ads::Ad&, const ads::AdEventArgs&);
  auto bind = [weak](Handler h) {
    return [weak, h](ads::Ad& sender, const ads::AdEventArgs& args) {
      if (auto p = weak.lock(); p && *p) ((**p).*h)(sender, args);
    };
  };
  ad.OnAdLoaded += bind(&AdmobManager::HandleAdLoaded);
  ad.OnAdFailedToLoad += bind(&AdmobManager::HandleAdFailedToLoad);
  ad.OnAdOpening += bind(&AdmobManager::HandleAdOpened);
  ad.OnAdClosed += bind(&AdmobManager::HandleAdClosed);
  ad.OnAdLeavingApplication += bind(&AdmobManager::HandleAdLeavingApplication);
}

void AdmobManager::RequestBanner() {
  if (bannerView) bannerView->Destroy();
  bannerView = std::make_unique<ads::BannerView>(GetUnitId(1), ads::AdSize::Banner(), ads::AdPosition::Bottom);
  Subscribe(*bannerView);
  bannerView->LoadAd(CreateAdRequest());
}

void AdmobManager::RequestInterstitial() {
  // An interstitial still on screen is moved aside rather than destroyed, so it stays alive and
  // its close event still arrives. There is one such slot: parking another frees the one before.
  if (interstitial && interstitial->IsShowing())
    shownInterstitial_ = std::move(interstitial);
  else if (interstitial)
    interstitial->Destroy();
  interstitial = std::make_unique<ads::InterstitialAd>(GetUnitId(2));
  Subscribe(*interstitial);
  interstitial->LoadAd(CreateAdRequest());
}

void AdmobManager::RequestRewardBasedVideo() {
  // Null until Start has fetched the shared video object.
  if (!rewardBasedVideo) return;
  Log::Info("RequestRewardBasedVideo unit id: ", GetUnitId(3));
  rewardBasedVideo->LoadAd(CreateAdRequest(), GetUnitId(3));
}

void AdmobManager::LoadBannerAd() {
  // Reloads the existing view, so its subscriptions stay valid; the retry after a failed load
  // comes through here.
  if (bannerView) bannerView->LoadAd(CreateAdRequest());
}

void AdmobManager::HandleAdLoaded(ads::Ad& sender, const ads::AdEventArgs&) {
  // Banner and interstitial share these handlers, and the sender's address tells them apart.
  if (&sender == bannerView.get()) {
    // The screens make room for the banner.
    GameController* controller = GameController::Instance.get();
    if (controller && controller->uimgr) controller->uimgr->SetShowBannerLayout();
    _bannerLoadFinish = true;
  }
  Log::Info("HandleAdLoaded event receivedsender: ", sender.ToString(), " args: ");
  // A freshly loaded banner stays hidden until ShowBannerAd(true) asks for it.
  if (bannerView) bannerView->Hide();
  loadBanner = true;
}

void AdmobManager::HandleAdFailedToLoad(ads::Ad& sender, const ads::AdEventArgs& args) {
  // Only the banner retries by itself, 3 seconds after each failure, and so keeps trying while
  // loads fail. An interstitial waits for the next GameOver.
  if (&sender == bannerView.get()) Tweens::DelayedCall(3.0f, [this] { LoadBannerAd(); })->SetTarget(gameObject());
  Log::Info("HandleFailedToReceiveAd event received with message: ", args.message);
  outputMessage = args.message;
  loadBanner = true;
}

void AdmobManager::HandleAdOpened(ads::Ad& sender, const ads::AdEventArgs&) {
  Log::Info("HandleAdOpened event receivedsender: ", sender.ToString(), " args: ");
}

void AdmobManager::HandleAdClosed(ads::Ad& sender, const ads::AdEventArgs&) {
  Log::Info("HandleAdClosed event receivedsender: ", sender.ToString(), " args: ");
  // Pairs with the AdOpen logged in GameOver. The rewarded video has its own close handler in
  // Start and does not come through here.
  GameLog::AdClose();
}

void AdmobManager::HandleAdLeavingApplication(ads::Ad& sender, const ads::AdEventArgs&) {
  Log::Info("HandleAdLeavingApplication event receivedsender: ", sender.ToString(), " args: ");
}

void AdmobManager::HandleRewardBasedVideoRewarded(const ads::Reward& reward) {
  Log::Error("用户因观看视频而应获得奖励");
  Log::Info("HandleRewardBasedVideoRewarded event received for ", reward.amount, " ", reward.type);
  // The action is empty if the video was started through UserOptToWatchAd without any earlier
  // ShowVideoAd, and calling an empty std::function throws.
  if (rewardAction) rewardAction();
}

}  // namespace ib
