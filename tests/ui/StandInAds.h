#pragma once
// The ad manager over the desktop stand-in network with short loads and a
// one-second video, for tests that watch or close ads as a player would.
#include <gtest/gtest.h>

#include <string>

#include "platform/Ads.h"
#include "platform/Engine.h"
#include "platform/Settings.h"
#include "platform/UITestDriver.h"
#include "services/AdmobManager.h"

namespace ib::test {

class StandInAds {
 public:
  static constexpr float kVideoSeconds = 1;

  StandInAds() {
    ads::AdNetwork::Reset();
    Settings::Reset();
    for (const char* kv : {"adLoadDelay=0.05", "adVideoSeconds=1", "adInterstitialCloseDelay=0.2", "adSeed=7"})
      EXPECT_TRUE(Settings::ApplyOverride(kv)) << kv;
  }
  ~StandInAds() {
    Stop();
    ads::AdNetwork::Reset();
    Settings::Reset();
  }
  /// A manager in the scene; with `failLoads` every load fails (no fill). Returns once its first loads are done.
  AdmobManager* Start(Engine& engine, bool failLoads = false) {
    Stop();
    ads::AdNetwork::Reset();
    EXPECT_TRUE(Settings::ApplyOverride(failLoads ? "adFillRate=0" : "adFillRate=1"));
    manager_ = GameObject::Create("AdmobManager")->AddComponent<AdmobManager>();
    engine.RunFrames(12);
    return manager_;
  }
  void Stop() {
    if (AdmobManager* m = manager_.get()) DestroyImmediate(m->gameObject());
    manager_ = nullptr;
  }
  /// Lets the open video play for `seconds`, then closes its screen.
  static void Watch(Engine& engine, float seconds) {
    UITestDriver ui(engine);
    engine.RunFrames(static_cast<int>(seconds * 60 + 0.5f));
    EXPECT_TRUE(ui.Click("AdVideo/Close"));
    engine.RunFrames(12);  // the reward is handed to the frame loop a tenth of a second later
  }

 private:
  Ref<AdmobManager> manager_;
};

}  // namespace ib::test
