// The in-level view: the ink bar and its stars, the settings drawer and its
// stored keys, retry and home through the black cover.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "data/PrefKeys.h"
#include "platform/Sprite.h"
#include "platform/UICanvas.h"
#include "platform/UIGraphic.h"
#include "platform/UISelectable.h"

namespace ib::test {
namespace {

// Exercises the in-level view on a started game: the ink bar is fed directly with limits and
// amounts used, while the drawer, retry and home are worked by clicks on their buttons. Stored
// switches are read when the view starts, so they have to be written before Start. Retry and home
// are followed through the black cover, which must be up before the level changes.
class InGameView : public ScreensFixture {};

// Turns 0 to 255 channels into floats. The bar's colour is compared with these exactly, without a
// tolerance.
Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

TEST_F(InGameView, TheInkBarTurnsTheInkLeftIntoStarsColoursAndPercent) {
  Start();
  struct Case {
    // ink3 is the whole budget; ink1 and ink2 are the marks for two and three stars. The ink left
    // must lie above a mark to earn it: 13 used of 50 leaves 37, above 35, so three stars and 74%.
    // With 4 used of 7, 3 are left, above 2 but not 5, so two stars, and 42.86 is cut to 42%.
    int ink3, ink1, ink2, used;
    int stars;
    const char* percent;
    Color fill;
  } cases[] = {
      {50, 20, 35, 0, 3, "100%", Rgb(183, 219, 133)},
      {50, 20, 35, 15, 2, "70%", Rgb(239, 201, 151)},  // 35 left: on the three-star mark, not past it
      {50, 20, 35, 30, 1, "40%", Rgb(239, 167, 171)},  // 20 left: on the two-star mark
      {50, 20, 35, 60, 1, "0%", Rgb(239, 167, 171)},   // more than the budget: nothing left
      {50, 20, 35, 13, 3, "74%", Rgb(183, 219, 133)},
      {100, 40, 70, 71, 1, "28%", Rgb(239, 167, 171)},  // 29 / 100 * 100 is just below 29
      {7, 2, 5, 4, 2, "42%", Rgb(239, 201, 151)},
  };
  Level* level = c->level();
  GameObject* track = view->processBg3.get();
  const Rect t = UILayout::LocalRect(track);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.used << " of " << k.ink3);
    level->ink1 = k.ink1, level->ink2 = k.ink2, level->ink3 = k.ink3;
    EXPECT_EQ(view->UpdateProcessBar(k.used), k.stars);
    // Overspending is held at zero: 60 used of 50 leaves 0, not -10, so the fill's width is 0 too.
    const int left = std::max(k.ink3 - k.used, 0);
    EXPECT_EQ(view->txtPenValue->text, k.percent);
    Color got = view->processFg->GetComponent<Image>()->color;
    EXPECT_EQ(got.r, k.fill.r);
    EXPECT_EQ(got.g, k.fill.g);
    EXPECT_EQ(got.b, k.fill.b);
    Rect fg = UILayout::LocalRect(view->processFg.get());
    // The fill takes the same share of the track as the ink left: 15 used of 50 leaves 35, so 0.7
    // of the track's width.
    EXPECT_FLOAT_EQ(fg.width, static_cast<float>(left) * t.width / static_cast<float>(k.ink3));
    EXPECT_FLOAT_EQ(fg.height, t.height + 2.5f);
    // The threshold bars are scaled by the same budget, so their ends line up with the fill when
    // it reaches a mark.
    EXPECT_FLOAT_EQ(UILayout::LocalRect(view->processBg1.get()).width, t.width * k.ink1 / k.ink3);
    EXPECT_FLOAT_EQ(UILayout::LocalRect(view->processBg2.get()).width, t.width * k.ink2 / k.ink3);
    // The first star stays lit even with no ink left; only the other two depend on the result.
    EXPECT_TRUE(view->gamestars[0]->activeSelf());
    EXPECT_EQ(view->gamestars[1]->activeSelf(), k.stars >= 2);
    EXPECT_EQ(view->gamestars[2]->activeSelf(), k.stars == 3);
  }
  // The painter's report goes the same way and becomes the level's stars.
  level->ink1 = 20, level->ink2 = 35, level->ink3 = 50;
  // 16 used of 50 leaves 34, just short of the 35 mark and above 20, so two stars.
  c->OnInkChanged(16);
  EXPECT_EQ(c->CurrStar(), 2);

  // A challenge level keeps its own bar: one star, nothing redrawn.
  view->Show(true, "Ice", ELEVELTYPE::ICE_LEVEL);
  // The dash is a marker: a redraw would replace it with a percentage.
  view->txtPenValue->text = "-";
  EXPECT_EQ(view->UpdateProcessBar(49), 1);
  EXPECT_EQ(view->txtPenValue->text, "-");
}

TEST_F(InGameView, TheInkPercentStaysClearOfTheThresholdTicksAndTheStars) {
  Start();
  UITestDriver driver(*engine_);
  Level* level = c->level();
  // Pairs of ink1 and ink2 that put the ticks near the left end, in the middle and close to the
  // right end.
  const int marks[][2] = {{5, 10}, {20, 35}, {40, 46}, {45, 49}};  // of 50
  for (const auto& m : marks) {
    SCOPED_TRACE(::testing::Message() << "ticks at " << m[0] << " and " << m[1]);
    level->ink1 = m[0], level->ink2 = m[1], level->ink3 = 50;
    // With nothing used the text is at its longest, 100%, and all three stars are lit, so every
    // object checked below is on screen.
    view->UpdateProcessBar(0);
    Frames(1);
    const Rect percent = UILayout::ScreenRect(view->txtPenValue->gameObject());
    for (const char* other : {"HUD/inkBar/processBg1/tick", "HUD/inkBar/processBg2/tick", "HUD/gamestars/0",
                              "HUD/gamestars/1", "HUD/gamestars/2"}) {
      // A hidden object could pass the overlap check without proving anything, so it has to be
      // visible first.
      ASSERT_TRUE(driver.IsVisible(other)) << other;
      EXPECT_FALSE(Overlap(percent, UILayout::ScreenRect(driver.Find(other)))) << "the percent lies over " << other;
    }
  }
}

TEST_F(InGameView, TheSettingsDrawerOpensClosesAndStoresBothSwitches) {
  struct Case {
    // With a key absent, sound and vibration both start on. The two switches read opposite ways:
    // isMute 1 means silence, isShake 1 means vibration.
    int mute, shake;  // stored before the view starts; -1 absent
    bool mutedAtStart, shakeAtStart;
  } cases[] = {{-1, -1, false, true}, {1, 0, true, false}, {0, 1, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "isMute " << k.mute << ", isShake " << k.shake);
    // The view takes the stored switches at its start, so each case builds a new game and writes
    // the keys before Start.
    TearDown();
    SetUp();
    if (k.mute >= 0) PlayerPrefs::SetInt(PrefKeys::isMute, k.mute);
    if (k.shake >= 0) PlayerPrefs::SetInt(PrefKeys::isShake, k.shake);
    Start();
    UITestDriver driver(*engine_);
    EXPECT_EQ(view->btnMute->isOn(), k.mutedAtStart);
    EXPECT_EQ(view->btnShake->isOn(), k.shakeAtStart);
    // muteImage is the sound-on picture, so it is enabled exactly while the mute switch is off;
    // shakeImage works the same way.
    EXPECT_EQ(view->muteImage->enabled(), !k.mutedAtStart);
    EXPECT_EQ(view->shakeImage->enabled(), !k.shakeAtStart);
    EXPECT_FALSE(driver.IsVisible("HUD/btnMute")) << "the drawer starts closed";

    ASSERT_TRUE(driver.Click("HUD/btnSetting"));
    EXPECT_TRUE(view->isSetOn);
    for (const char* w : {"HUD/btnMute", "HUD/btnShake", "HUD/btnFeel"}) EXPECT_TRUE(driver.IsVisible(w)) << w;
    EXPECT_TRUE(view->SetOn->gameObject()->activeInHierarchy());
    EXPECT_FALSE(view->SetOff->gameObject()->activeInHierarchy());

    ASSERT_TRUE(driver.Click("HUD/btnMute"));
    // A press must store the flipped state at once, also when the key was absent before. The
    // default of -1 would show a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isMute, -1), k.mutedAtStart ? 0 : 1);
    EXPECT_EQ(view->muteImage->enabled(), k.mutedAtStart);
    ASSERT_TRUE(driver.Click("HUD/btnShake"));
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::isShake, -1), k.shakeAtStart ? 0 : 1);

    ASSERT_TRUE(driver.Click("HUD/btnSetting"));
    EXPECT_FALSE(view->isSetOn);
    EXPECT_FALSE(driver.IsVisible("HUD/btnMute"));
    EXPECT_TRUE(view->SetOff->gameObject()->activeInHierarchy());
  }
  // Entering a level closes an open drawer.
  view->OnClickSet();
  c->EnterNextLevel();
  WaitForLevel(c, 30);
  Frames(2);
  EXPECT_FALSE(view->isSetOn);
}

// What the player sees on a drawer switch: the sprites of its shown icons, apart from its disc.
std::vector<std::string> ShownIcons(UITestDriver& driver, const Toggle& toggle) {
  // Leaves out the switch's own disc, images without a sprite and hidden ones. The name is cut
  // after its last slash; with no slash, find_last_of gives npos, and adding 1 wraps to 0, which
  // keeps the whole name.
  std::vector<std::string> out;
  for (Image* image : toggle.gameObject()->GetComponentsInChildren<Image>())
    if (image->gameObject() != toggle.gameObject() && image->sprite && driver.IsVisible(image->gameObject()->Path()))
      out.push_back(image->sprite->name.substr(image->sprite->name.find_last_of('/') + 1));
  return out;
}

TEST_F(InGameView, EachDrawerSwitchShowsTheOneIconOfItsState) {
  Start();
  UITestDriver driver(*engine_);
  ASSERT_TRUE(driver.Click("HUD/btnSetting"));
  struct Case {
    const char* path;
    Toggle* toggle;
    const char* off;  // sound on, vibration off
    const char* on;   // muted, vibration on
  } cases[] = {{"HUD/btnMute", view->btnMute.get(), "sound_on", "sound_off"},
               {"HUD/btnShake", view->btnShake.get(), "vibration_off", "vibration"}};
  for (const Case& k : cases) {
    // The first round checks the state found, the second the state after one press; the second
    // press puts the switch back.
    for (int press = 0; press < 2; ++press) {
      SCOPED_TRACE(::testing::Message() << k.path << (k.toggle->isOn() ? " on" : " off"));
      const auto shown = ShownIcons(driver, *k.toggle);
      ASSERT_EQ(shown.size(), 1u) << "one icon, not two drawn over each other";
      EXPECT_EQ(shown[0].substr(0, shown[0].find('.')), k.toggle->isOn() ? k.on : k.off);
      ASSERT_TRUE(driver.Click(k.path));
      // Until the fade is over, the outgoing icon could still count as visible and make two.
      Frames(10);  // the check graphic's fade
    }
  }
}

TEST_F(InGameView, RetryAndHomeRecordTheirEventAndChangeTheLevelOnlyBehindTheCover) {
  Start(3);
  UITestDriver driver(*engine_);
  struct Case {
    const char* button;
    const char* reason;
  } cases[] = {{"HUD/btnRetry1", "RETRY"}, {"HUD/btnHome", "BACKHOME"}};
  // Retry has to come first: home ends with no level and the in-level view hidden, so its buttons
  // could not be pressed afterwards.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    stages.clear();
    const int entered = c->GameLevelMgr->enterCount;
    Time::SetTimeScale(0.3f);  // a hint may have slowed the game
    ASSERT_TRUE(driver.Click(k.button));
    // The press itself must restore normal speed, before the cover has done anything.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(ui->black->gameObject()->activeSelf());
    EXPECT_EQ(stages, std::vector<std::string>{k.reason});
    // The event is recorded at the press, but the level may be entered again only once the cover
    // hides it.
    EXPECT_EQ(c->GameLevelMgr->enterCount, entered) << "not while the cover comes up";
    EXPECT_NE(c->level(), nullptr);
    UntilUncovered();
    EXPECT_FALSE(ui->black->gameObject()->activeSelf());
    // Wrapping one side in std::string compares the text; two plain char pointers would be
    // compared by address.
    if (k.reason == std::string("BACKHOME")) {
      // Home leaves the level for the title screen.
      EXPECT_EQ(c->level(), nullptr);
      EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
      EXPECT_FALSE(view->gameObject()->activeSelf());
      continue;
    }
    ASSERT_NE(WaitForLevel(c), nullptr);
    EXPECT_EQ(c->GameLevelMgr->enterCount, entered + 1);
    EXPECT_EQ(c->GetCurLevelNo(), 0);
    EXPECT_TRUE(view->gameObject()->activeSelf());
    // Only the first event is compared, so whatever is recorded after the retry does not matter
    // here.
    EXPECT_EQ((std::vector<std::string>(stages.begin(), stages.begin() + 1)), std::vector<std::string>{k.reason});
  }
}

TEST_F(InGameView, AReturningPlayerWithoutATitleScreenGoesOnWithTheFirstLevelStillToWin) {
  // Two stars stored for level 0 of chapter 0 make it won. This has to be in place before Start,
  // which picks the level to open.
  PlayerPrefs::SetInt("level_0_0", 2);
  Start(3);  // a highest won level at the title screen's threshold
  EXPECT_EQ(c->GetCurLevelNo(), 1);
  EXPECT_TRUE(view->gameObject()->activeSelf());
  // The label counts from one, so level index 1 reads as Level 2.
  EXPECT_EQ(view->txtLevelName1->text, "Level 2");
}

}  // namespace
}  // namespace ib::test
