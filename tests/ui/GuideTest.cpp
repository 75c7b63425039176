// Tutorial guides in a level: tips that fade in and move on by taps, a
// region guide that freezes the boy while it explains, the first-attempt
// rule, and strokes refused while tips are still to come.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "drawing/PhysicsLinePainter.h"
#include "platform/Input.h"
#include "platform/Rigidbody2D.h"
#include "ui/GuideItem.h"

namespace ib::test {
namespace {

// A floor, a boy who runs right from x = -3, and a guide of three tips; a
// region guide starts where the region at x = 0 meets him.
std::string GuideLevel(bool levelBegin, bool first) {
  std::string tips;
  for (int i = 0; i < 3; ++i)
    tips +=
        std::string(i ? "," : "") + R"({"name": "t)" + std::to_string(i) +
        R"(", "components": [{"type": "CanvasGroup"}], "children": [{"name": "panel", "rect": {"anchorMin": [0.5, 1],
            "anchorMax": [0.5, 1], "anchoredPosition": [0, -300], "sizeDelta": [400, 100]},
            "components": [{"type": "Image", "color": "#FFFFFF", "raycastTarget": false}]}]})";
  auto b = [](bool v) { return v ? "true" : "false"; };
  return R"({"name": "floor", "position": [0, -1, 0], "components": [{"type": "BoxCollider2D", "size": [30, 1]}]},
    {"name": "Ball", "tag": "Player", "position": [-3, 0.1, 0], "components": [{"type": "Rigidbody2D"},
      {"type": "CircleCollider2D", "radius": 0.5}, {"type": "ConstantForce2D", "force": [12, 0]}, {"type": "Ball"}]},
    {"name": "guide", "components": [{"type": "Canvas"}, {"type": "GuideItem", "isLevelBeginTrigger": )" +
         std::string(b(levelBegin)) + R"(, "guidePause": true, "bFirst": )" + b(first) +
         R"(, "delayGuideTime": 0.3, "tipsShowTime": 0.2,
      "TipsCanvasGroup": ["guide/t0", "guide/t1", "guide/t2"]}], "children": [)" +
         tips + R"(]},
    {"name": "region", "tag": "Trigger", "components": [{"type": "BoxCollider2D", "isTrigger": true, "size": [0.5, 6]},
      {"type": "GuideRegion", "GuideItem": "guide"}]})";
}

class GuideTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    drv.emplace(*engine_);
  }
  /// Chapter 0 with the guide level at index 1 (level 0 is a plain one).
  Level* EnterGuideLevel(bool levelBegin, bool first) {
    WriteLevel("levels/chapter0/level1.prefab", R"("guideItem": ["guide"])", GuideLevel(levelBegin, first));
    Resources::ClearCache();
    Level* l = Enter(c, 0, 1);
    UntilUncovered();
    return l;
  }
  GuideItem* Guide() { return c->level()->gameObject()->GetComponentInChildren<GuideItem>(true); }
  /// The tip on screen, -1 for none.
  int TipShown() {
    for (int i = 0; i < 3; ++i)
      if (drv->IsVisible("guide/t" + std::to_string(i) + "/panel")) return i;
    return -1;
  }
  void Tap() {
    InputEvent e;
    e.position = {320, 200};
    e.type = InputEvent::FingerDown;
    Input::Push(e);
    Frames(1);
    e.type = InputEvent::FingerUp;
    Input::Push(e);
    Frames(1);
    Seconds(0.5f);  // the fades
  }
  int Strokes() {
    int n = 0;
    for (auto& child : c->level()->gameObject()->children()) n += child->name == "Line";
    return n;
  }
  Rigidbody2D* Boy() { return c->level()->ball.get(); }

  std::optional<UITestDriver> drv;
};

TEST_F(GuideTest, APausingRegionGuideFreezesTheBoyUntilItsThreeTipsAreTappedThrough) {
  Start();
  EnterGuideLevel(false, false);
  EXPECT_EQ(TipShown(), -1) << "a region guide waits for the boy";
  c->StartPlaying();
  for (int i = 0; i < 300 && !Guide()->bTrigger; ++i) Frames(1);
  ASSERT_TRUE(Guide()->bTrigger) << "the boy never reached the region";
  Seconds(0.5f);
  EXPECT_EQ(TipShown(), 0);
  const float frozenAt = Boy()->position().x;
  EXPECT_GT(frozenAt, -0.5f) << "the delay let him run on into the region";
  Seconds(1);
  EXPECT_EQ(Boy()->position().x, frozenAt) << "frozen while the tips show";
  EXPECT_TRUE(c->level()->CheckGuideing());

  struct Step {
    int tip;     // shown after the tap, -1 for the guide gone
    bool draws;  // the tap also drew: only on the last tip, none still to come
  } steps[] = {{1, false}, {2, false}, {-1, true}};
  for (const Step& s : steps) {
    const int before = Strokes();
    Tap();
    EXPECT_EQ(TipShown(), s.tip);
    EXPECT_EQ(Strokes() > before, s.draws) << "tap that showed tip " << s.tip;
  }
  EXPECT_FALSE(c->level()->CheckGuideing());
  EXPECT_FALSE(Guide()->gameObject()->activeSelf());
  Seconds(0.5f);
  EXPECT_GT(Boy()->position().x, frozenAt + 0.2f) << "released, he runs on";
}

TEST_F(GuideTest, ALevelBeginGuideShowsOnTheFirstAttemptOnlyAndEndsWhenPlayStarts) {
  Start();
  struct Case {
    const char* name;
    bool first;     // bFirst
    bool wonFirst;  // level 0 won, so the guide level is the player's current one
    bool shows;
  } cases[] = {{"any attempt", false, false, true},
               {"first attempt only, another level is current", true, false, false},
               {"first attempt only, this level is current", true, true, true}};
  for (const Case& k : cases) {
    if (k.wonFirst) DataMgr::SetLevelStar(0, 0, 1);
    EnterGuideLevel(true, k.first);
    EXPECT_EQ(TipShown(), k.shows ? 0 : -1) << k.name;
    EXPECT_EQ(c->level()->CheckGuideTipsOver(), !k.shows) << k.name << ": strokes wait for the last tip";
    if (!k.shows) continue;
    Tap();
    EXPECT_EQ(TipShown(), 1) << k.name;
    c->StartPlaying();
    Seconds(0.5f);
    EXPECT_EQ(TipShown(), -1) << k.name << ": play ends it";
    EXPECT_FALSE(c->level()->CheckGuideing()) << k.name;
  }
}

}  // namespace
}  // namespace ib::test
