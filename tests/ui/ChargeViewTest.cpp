// The coin top-up screen: the balances, the video button that shows only
// when a video can play, coins paid only for a watched video with their
// flight and count, and where the return button leads.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "StandInAds.h"
#include "platform/UICanvas.h"
#include "platform/UIGraphic.h"
#include "ui/UIChargeView.h"
#include "ui/UILogo.h"

namespace ib::test {
namespace {

using EBeforView = UIChargeView::EBeforView;

class ChargeView : public ScreensFixture {
 protected:
  // Goes through the controller as the game does and runs one frame before handing out the view.
  // The pointer is borrowed; ui keeps the object.
  UIChargeView* Open(EBeforView from) {
    c->ShowCharge(static_cast<int>(from));
    Frames(1);
    return ui->chargeView.get();
  }
  bool Shown() { return ui->chargeView->gameObject()->activeSelf(); }
  // An icon is active only while it flies, so the active ones are counted; each bool adds 0 or 1.
  int FlyingCoins() {
    int n = 0;
    for (const Ref<Image>& icon : ui->chargeView->AnimatorIcons) n += icon->gameObject()->activeSelf();
    return n;
  }
  StandInAds ads;
};

TEST_F(ChargeView, OpensWithTheBalancesAndItsReturnScreen) {
  Start();
  ASSERT_TRUE(ui->chargeView);
  EXPECT_FALSE(Shown());
  DataMgr::AddCoin(345, ItemNode::GAIN_TYPE::NONE);
  DataMgr::AddIdea(2, ItemNode::GAIN_TYPE::NONE);
  UIChargeView* v = Open(EBeforView::shop);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(v->beforView(), EBeforView::shop);
  EXPECT_EQ(v->Coin->text, std::to_string(DataMgr::GetCoin()));
  EXPECT_EQ(v->Idea->text, std::to_string(DataMgr::GetIdea()));
  EXPECT_EQ(v->AdsCoin->text, "+100 COINS");
  EXPECT_EQ(FlyingCoins(), 0);
}

TEST_F(ChargeView, TheVideoButtonNeedsALoadedVideoAndTheAdSwitch) {
  struct Case {
    bool manager, fill;
    int adSwitch;
    bool usable;
  } cases[] = {
      {true, true, 1, true},
      {true, true, 0, false},
      {true, false, 1, false},
      {false, true, 1, false},
  };
  Start();
  UITestDriver driver(*engine_);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "manager " << k.manager << " fill " << k.fill << " switch " << k.adSwitch);
    // Stopping first keeps a manager started by an earlier case from serving this one. The last
    // case depends on it, as it starts none.
    ads.Stop();
    if (k.manager) ads.Start(*engine_, !k.fill);
    c->switchData().ad = k.adSwitch;
    UIChargeView* v = Open(EBeforView::home);
    EXPECT_EQ(driver.IsInteractable("UIChargeView/panel/BtnAds"), k.usable);
    // The button is hidden by alpha and not by deactivation, so this is checked apart from whether
    // it takes presses.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(v->BtnAds->gameObject()), k.usable ? 1.0f : 0.0f);
    v->Show(false, EBeforView::home);
  }
}

TEST_F(ChargeView, AWatchedVideoPaysTheHintPriceWithItsCoinFlight) {
  Start();
  // The hint price doubles as the reward for a video, so the balance below must rise by exactly
  // 20.
  config->prompt.提示一次需要的金币 = 20;
  ads.Start(*engine_);
  UITestDriver driver(*engine_);
  UIChargeView* v = Open(EBeforView::home);
  const int before = DataMgr::GetCoin();

  ASSERT_TRUE(driver.Click("UIChargeView/panel/BtnAds"));
  StandInAds::Watch(*engine_, 0.3f);  // closed early
  EXPECT_EQ(DataMgr::GetCoin(), before);
  EXPECT_EQ(FlyingCoins(), 0);
  EXPECT_TRUE(driver.IsInteractable("UIChargeView/panel/BtnAds")) << "it stays usable";

  ASSERT_TRUE(driver.Click("UIChargeView/panel/BtnAds"));
  StandInAds::Watch(*engine_, StandInAds::kVideoSeconds + 0.2f);
  EXPECT_EQ(DataMgr::GetCoin(), before + 20);
  // The wait covers both the icons' flight and the counting up of the label that follows it.
  Seconds(v->AdCoinMoveTime + 0.6f);
  EXPECT_EQ(FlyingCoins(), 0);
  EXPECT_EQ(v->Coin->text, std::to_string(before + 20));

  // min(icons, coins) icons fly; the count starts once the last has landed.
  struct Flight {
    int add, flying;
  } flights[] = {{20, 10}, {3, 3}};
  // The first flight relies on ten icons: 20 coins give min(10, 20) = 10 in the air, and 3 coins
  // give 3.
  ASSERT_EQ(v->AnimatorIcons.size(), 10u);
  for (const Flight& f : flights) {
    SCOPED_TRACE(f.add);
    const int src = DataMgr::GetCoin();
    v->PlayEnterBallAnimator(f.add);
    DataMgr::AddCoin(f.add, ItemNode::GAIN_TYPE::AD);
    Frames(2);
    EXPECT_EQ(FlyingCoins(), f.flying);
    // The balance has already grown, but the label must hold the old sum until the last coin
    // lands.
    EXPECT_EQ(v->Coin->text, std::to_string(src));
    Seconds(v->AdCoinMoveTime + 0.6f);
    EXPECT_EQ(FlyingCoins(), 0);
    EXPECT_EQ(v->Coin->text, std::to_string(src + f.add));
  }
}

TEST_F(ChargeView, ReturnLeadsBackToWhereItOpened) {
  Start();
  UITestDriver driver(*engine_);
  ASSERT_TRUE(ui->logo);
  struct Case {
    EBeforView from;
    bool reloads;
    bool logo;
  } cases[] = {
      {EBeforView::mission, true, false},
      {EBeforView::home, false, true},
      {EBeforView::shop, false, false},
      {EBeforView::iceLevel, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.from));
    // Hidden beforehand, so a title screen found open later was opened by the return button.
    ui->logo->Show(false);
    stages.clear();
    // Entries are compared as a difference, because the counter runs on from case to case.
    const int entered = c->GameLevelMgr->enterCount;
    Open(k.from);
    ASSERT_TRUE(driver.Click("UIChargeView/BtnReturn"));
    UntilUncovered();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(ui->logo->gameObject()->activeSelf(), k.logo);
    EXPECT_EQ(c->GameLevelMgr->enterCount, entered + (k.reloads ? 1 : 0));
    // Only the return to a mission reloads the level, and it is recorded as a retry; the other
    // origins must record nothing.
    EXPECT_EQ(stages, k.reloads ? std::vector<std::string>{"RETRY"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ib::test
