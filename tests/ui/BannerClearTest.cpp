// The bottom banner covers the foot of every screen that shows it: what the
// player reads or presses there stands above it; only backdrops (the
// picture, the ground) run on below it.
#include <gtest/gtest.h>

#include <functional>

#include "ScreensFixture.h"
#include "StandInAds.h"
#include "platform/UICanvas.h"
#include "platform/UIGraphic.h"
#include "ui/UIChargeView.h"
#include "ui/UILogo.h"
#include "ui/UINameSetting.h"
#include "ui/UIRankView.h"
#include "ui/UISetting.h"

namespace ib::test {
namespace {

// Opens six screens in turn with the banner on show and compares the screen rectangle of each
// visible graphic with the banner's band. Each case's function opens a screen and returns its root
// object. The loop then asks for the banner, lets three frames pass, walks the graphics under that
// root and hides the screen before the next case.
class BannerClear : public ScreensFixture {
 protected:
  StandInAds ads;
};

// Edges count as inside, so two equal rectangles cover each other.
bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.xMax() >= inner.xMax() && outer.y <= inner.y && outer.yMax() >= inner.yMax();
}

TEST_F(BannerClear, NothingAPlayerReadsOrPressesLiesUnderTheBanner) {
  Start();
  ads.Start(*engine_);
  UITestDriver driver(*engine_);
  struct Case {
    const char* screen;
    std::function<GameObject*()> open;
  } cases[] = {
      {"in-level view", [&] { return ui->gameView->gameObject(); }},
      {"title screen",
       [&] {
         ui->logo->Show(true);
         return ui->logo->gameObject();
       }},
      {"rank list",
       [&] {
         ui->rankView->Show(true);
         return ui->rankView->gameObject();
       }},
      {"coin top-up",
       [&] {
         c->ShowCharge(0);
         return ui->chargeView->gameObject();
       }},
      {"settings",
       [&] {
         ui->settingView->Show();
         return ui->settingView->gameObject();
       }},
      {"profile",
       [&] {
         ui->nameSettingView->Show(true);
         return ui->nameSettingView->gameObject();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.screen);
    GameObject* screen = k.open();
    AdmobManager::Instance->ShowBannerAd(true);
    Frames(3);
    GameObject* banner = driver.Find("AdBanner");
    ASSERT_TRUE(banner && driver.IsVisible("AdBanner"));
    const Rect band = UILayout::ScreenRect(banner);
    int seen = 0;
    for (Graphic* g : screen->GetComponentsInChildren<Graphic>()) {
      const std::string path = g->gameObject()->Path();
      if (!driver.IsVisible(path)) continue;
      ++seen;
      const Rect r = UILayout::ScreenRect(g->gameObject());
      // A graphic that spans the whole band passes as a backdrop. With a band from y 0 to 100, a
      // full-width picture from 0 to 1136 passes, while a button from 80 to 140 overlaps without
      // covering and fails.
      if (Overlap(r, band) && !Covers(r, band)) ADD_FAILURE() << path << " lies partly under the banner";
    }
    // Without this count a screen that never opened would pass, since the loop would find nothing
    // to check.
    EXPECT_GT(seen, 3) << "the screen is not shown";
    screen->SetActive(false);
  }
}

}  // namespace
}  // namespace ib::test
