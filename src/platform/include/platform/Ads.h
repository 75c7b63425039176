#pragma once
// The ad network: a banner at the screen's edge, a full-screen interstitial
// and a rewarded video, each loaded asynchronously (a load finishes on a
// later frame and may fail) and each raising the events a phone ad SDK
// raises. Every event arrives on the frame loop except the reward, which
// comes from the network's own thread; its handler hands the work over.
//
// The desktop build ships a stand-in network that contacts nobody and draws
// its ads itself, steered by settings (Settings.h):
//   adLoadDelay               seconds a load takes (0.5)
//   adFillRate                chance that a load fills, 0..1 (1)
//   adFailNextLoad            the next load fails; the setting then clears itself
//   adInterstitialCloseDelay  seconds before the interstitial shows its close button (2)
//   adVideoSeconds            length of a rewarded video (15)
//   adSeed                    seed of the fill draws (0: a random seed)
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ib::ads {

/// What a load asks for; `testDevices` get test ads.
struct AdRequest {
  std::vector<std::string> testDevices;
};

/// Arguments of an event: the error text of a failed load, else empty.
struct AdEventArgs {
  std::string message;
};

/// What a watched video earns, as the network reports it.
struct Reward {
  std::string type;
  double amount = 0;
};

/// The subscribers of one event. Subscribing and raising may happen on any
/// thread; a raise calls a copy of the list, so handlers may subscribe more.
template <class... A>
class AdEvent {
 public:
  using Handler = std::function<void(A...)>;
  void operator+=(Handler h) {
    std::lock_guard<std::mutex> g(mutex_);
    handlers_.push_back(std::move(h));
  }
  void Invoke(A... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard<std::mutex> g(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h(args...);
  }
  void Clear() {
    std::lock_guard<std::mutex> g(mutex_);
    handlers_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

class Slot;

/// A banner or an interstitial: the five events they share. Handlers get the
/// ad that raised the event as the sender.
class Ad {
 public:
  virtual ~Ad();
  AdEvent<Ad&, const AdEventArgs&> OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdClosed, OnAdLeavingApplication;

  const std::string& unitId() const { return unitId_; }
  /// True between a finished load and the ad being used up (interstitial) or destroyed.
  bool IsLoaded() const;
  /// How logs name the sender ("BannerView", "InterstitialAd").
  virtual std::string ToString() const = 0;

 protected:
  explicit Ad(std::string unitId);
  std::string unitId_;
  std::shared_ptr<Slot> slot_;
};

enum class AdPosition { Top, Bottom };

/// Banner size in density-independent pixels.
struct AdSize {
  int width = 320, height = 50;
  static AdSize Banner() { return {}; }
};

/// A banner band across the screen's edge; shown when it loads, until hidden.
class BannerView : public Ad {
 public:
  BannerView(std::string unitId, AdSize size, AdPosition position);
  ~BannerView() override;
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  /// Removes the banner; it raises nothing after.
  void Destroy();
  bool IsShown() const;
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  std::string ToString() const override { return "BannerView"; }

 private:
  AdSize size_;
  AdPosition position_;
};

/// A full-screen card with a close button that appears after a short delay.
/// Showing it uses it up: the next show needs a new load.
class InterstitialAd : public Ad {
 public:
  explicit InterstitialAd(std::string unitId);
  ~InterstitialAd() override;
  void LoadAd(const AdRequest& request);
  /// Opens the card when loaded; nothing otherwise.
  void Show();
  void Destroy();
  bool IsShowing() const;
  std::string ToString() const override { return "InterstitialAd"; }
};

/// The rewarded video, one per application. Its screen counts down; watched
/// to the end it raises OnAdRewarded (from the network's thread), closed
/// early it raises only OnAdClosed.
class RewardedVideoAd {
 public:
  static RewardedVideoAd& Instance();
  AdEvent<const AdEventArgs&> OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdStarted, OnAdClosed,
      OnAdLeavingApplication;
  AdEvent<const Reward&> OnAdRewarded;

  void LoadAd(const AdRequest& request, const std::string& unitId);
  bool IsLoaded() const;
  /// Opens the video when loaded; nothing otherwise. Showing uses it up.
  void Show();
  bool IsShowing() const;

 private:
  RewardedVideoAd();
  std::shared_ptr<Slot> slot_;
};

class AdNetwork {
 public:
  /// Starts the network with the application's id (logged; the stand-in needs nothing else).
  static void Initialize(const std::string& appId);
  static bool initialized();
  /// Drops every pending load, shown ad and subscriber of the rewarded video (tests, a new engine).
  static void Reset();
};

}  // namespace ib::ads
