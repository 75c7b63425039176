#pragma once
// The game's ads over the platform's ad network: one bottom banner, one
// interstitial between levels and one rewarded video whose reward action
// runs on the frame loop when the network reports the reward.
#include <functional>
#include <memory>
#include <string>

#include "platform/Ads.h"
#include "platform/GameObject.h"

namespace ib {

class AdmobManager : public Component {
 public:
  enum class AdmobTest { None = 0, OfficialTest = 1, DeviceTest = 2 };

  AdmobTest testStyle = AdmobTest::None;
  std::string TestDeviceCode;
  /// The network's ids for this build (editor settings).
  std::string appId = "inkbridge-desktop-app-00000000000000000";
  std::string bannerUnitId = "inkbridge-desktop-banner-0000000000000";
  std::string interstitialUnitId = "inkbridge-desktop-interstitial-0000000";
  std::string rewardedUnitId = "inkbridge-desktop-rewarded-00000000000";

  inline static AdmobManager* Instance = nullptr;
  inline static bool officialTest = false, deviceTest = false;
  inline static std::string testDevice;
  /// "Loaded", "Error", empty, or the last load error message.
  inline static std::string outputMessage;

  std::unique_ptr<ads::BannerView> bannerView;
  std::unique_ptr<ads::InterstitialAd> interstitial;
  ads::RewardedVideoAd* rewardBasedVideo = nullptr;
  bool _bannerLoadFinish = false;
  /// A banner or interstitial load has completed, successfully or not.
  bool loadBanner = false;
  std::function<void()> rewardAction;

  std::string GetAppId() const;
  /// 1 banner, 2 interstitial, anything else the rewarded video.
  std::string GetUnitId(int type) const;

  void ShowBannerAd(bool flag);
  /// Shows the interstitial when one is loaded (recording it and the time of
  /// the last ad), else requests one and shows nothing.
  void GameOver();
  void ShowPageAd();
  void UserOptToWatchAd();
  void ShowVideoAd(std::function<void()> action);
  /// Whether a rewarded video is loaded; requests one when none is.
  bool CheckVideaLoaded();
  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void LoadBannerAd();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  ads::AdRequest CreateAdRequest() const;
  void Subscribe(ads::Ad& ad);
  void HandleAdLoaded(ads::Ad& sender, const ads::AdEventArgs& args);
  void HandleAdFailedToLoad(ads::Ad& sender, const ads::AdEventArgs& args);
  void HandleAdOpened(ads::Ad& sender, const ads::AdEventArgs& args);
  void HandleAdClosed(ads::Ad& sender, const ads::AdEventArgs& args);
  void HandleAdLeavingApplication(ads::Ad& sender, const ads::AdEventArgs& args);
  void HandleRewardBasedVideoRewarded(const ads::Reward& reward);
  /// Handlers of the rewarded video outlive a destroyed manager; they reach it through this.
  std::shared_ptr<AdmobManager*> self_;
  /// An interstitial still on screen when the next one is requested stays until it closes.
  std::unique_ptr<ads::InterstitialAd> shownInterstitial_;
};

}  // namespace ib
