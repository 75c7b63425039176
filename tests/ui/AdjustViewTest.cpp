// The touch-calibration screen opened from the in-level drawer, driven by
// presses as a player would.
#include <gtest/gtest.h>

#include "drawing/TouchAdjust.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/UISelectable.h"
#include "ui/ScreensFixture.h"
#include "ui/UIAdjustView.h"

namespace ib::test {
namespace {

// Drives the screen through button paths, as the player reaches it. The fixture supplies the
// running game, the list of stages entered and the waiting helpers.
class AdjustView : public ScreensFixture {
 protected:
  // From the level's settings drawer to the calibration screen.
  void Open(UITestDriver& driver) {
    // The drawer is opened first, then the button for the calibration screen is pressed. A failed
    // assertion leaves only this helper, so the calling test carries on to its own checks.
    ASSERT_TRUE(driver.Click("HUD/btnSetting"));
    ASSERT_TRUE(driver.Click("HUD/btnFeel"));
    UntilUncovered();
  }
};

TEST_F(AdjustView, OpensFromTheLevelAndGoesBackWhereItCameFrom) {
  Start(2);
  ASSERT_TRUE(ui->adjustView);
  UITestDriver driver(*engine_);
  // Keeps the title screen's reference while the loop clears and restores the one the UI holds.
  Ref<UILogo> logo = ui->logo;
  ASSERT_TRUE(logo);
  struct Case {
    const char* name;
    bool title;  // a title screen in the scene
  } cases[] = {{"without a title screen the level comes back", false}, {"back to the title screen", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ui->logo = k.title ? logo : Ref<UILogo>();
    logo->Show(false);
    ASSERT_NE(WaitForLevel(c), nullptr);
    // Cleared once the level is running, so the list holds just the stage that opening the screen
    // adds.
    stages.clear();
    Open(driver);
    EXPECT_EQ(stages, std::vector<std::string>{"FEELADJUST"});
    EXPECT_TRUE(driver.IsVisible("UIAdjustView/Canvas/top/btnReturn"));
    EXPECT_EQ(c->level(), nullptr) << "the level makes way";
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_EQ(ui->adjustView->beforview(), UIAdjustView::EBeforview::Mission);
    EXPECT_EQ(SpriteOf(driver, "UIAdjustView/Canvas/top/btnReturn/icon"), "home");

    // Taken before the return press: without a title screen the count must rise by exactly one,
    // with one it must not move.
    const int entered = c->GameLevelMgr->enterCount;
    ASSERT_TRUE(driver.Click("UIAdjustView/Canvas/top/btnReturn"));
    UntilUncovered();
    EXPECT_FALSE(ui->adjustView->gameObject()->activeSelf());
    EXPECT_EQ(logo->gameObject()->activeSelf(), k.title);
    if (!k.title) {
      ASSERT_NE(WaitForLevel(c), nullptr);
      EXPECT_EQ(c->GameLevelMgr->enterCount, entered + 1);
    } else {
      EXPECT_EQ(c->GameLevelMgr->enterCount, entered);
      c->EnterCurrentLevel(false);  // the next case starts in the level again
    }
  }
  ui->logo = logo;
}

TEST_F(AdjustView, SliderResetAndCleanAct) {
  Start(1);
  UITestDriver driver(*engine_);
  Open(driver);
  TouchAdjust* t = ui->adjustView->touchAdjust.get();
  ASSERT_TRUE(t);
  EXPECT_EQ(driver.TextOf("UIAdjustView/Canvas/bottom/text"), "0.5");

  ui->adjustView->slider->SetValue(12);
  // The slider counts in tenths: 12 becomes 1.2.
  EXPECT_FLOAT_EQ(t->Deflection, 1.2f);
  EXPECT_EQ(driver.TextOf("UIAdjustView/Canvas/bottom/text"), "1.2");

  // A touch 1.2 below the target sets the offset; reset stores none.
  Vector3 c0 = t->Circle->transform()->position();
  EXPECT_TRUE(t->HitCircle({c0.x, c0.y - 1.2f}));
  // The stored offset is target minus touch: c0.y - (c0.y - 1.2) = 1.2, the amount to add to a
  // touch to land on the target.
  EXPECT_NEAR(PlayerPrefs::GetFloat("offsety"), 1.2f, 1e-5);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("offsetdeflection"), 1.2f);
  ASSERT_TRUE(driver.Click("UIAdjustView/Canvas/bottom/btnReset"));
  EXPECT_EQ(PlayerPrefs::GetFloat("offsetx"), 0);
  EXPECT_EQ(PlayerPrefs::GetFloat("offsety"), 0);

  // Test strokes in the area; clean takes them away, and so does leaving.
  GameObject* painter = t->Area->FindChild("painter");
  ASSERT_TRUE(painter);
  auto lines = [&] {
    int n = 0;
    // Counts only children tagged as lines, so anything else under the painter is left out.
    for (auto& ch : painter->children()) n += ch->CompareTag("Line") ? 1 : 0;
    return n;
  };
  // Draws one level stroke at height y: finger down at x = -2, eight moves from -1.5 to 2, then up
  // at 2. World points are turned into screen positions by the main camera, and each event gets a
  // frame of its own so that it is handled before the next is pushed.
  auto stroke = [&](float y) {
    auto push = [&](InputEvent::Type type, float x) {
      InputEvent e{};
      e.type = type;
      e.position = Vector2(Camera::main()->WorldToScreenPoint({x, y, 0}));
      Input::Push(e);
      Frames(1);
    };
    push(InputEvent::FingerDown, -2);
    for (float x = -1.5f; x <= 2; x += 0.5f) push(InputEvent::FingerMove, x);
    push(InputEvent::FingerUp, 2);
  };
  stroke(-2);
  EXPECT_EQ(lines(), 1);
  ASSERT_TRUE(driver.Click("UIAdjustView/Canvas/bottom/btnClean"));
  EXPECT_EQ(lines(), 0);
  // The area is empty after cleaning, so a new stroke is needed for the last check to show that
  // leaving removes lines too.
  stroke(-2);
  ASSERT_EQ(lines(), 1);
  ASSERT_TRUE(driver.Click("UIAdjustView/Canvas/top/btnReturn"));
  UntilUncovered();
  EXPECT_EQ(lines(), 0);
}

}  // namespace
}  // namespace ib::test
