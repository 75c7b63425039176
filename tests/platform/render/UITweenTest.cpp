// Widget tweens: fades of graphics and groups, moves of rectangles, and a
// tween that outlives its widget.
#include "UIFixture.h"

namespace ib::uitest {
namespace {

using UITweenTest = UIFixture;

TEST_F(UITweenTest, FadesAndMovesReachTheirEnds) {
  GameObject* panel = Box("panel", canvasGo, {0, 0}, {100, 100});
  Image* img = panel->AddComponent<Image>();
  CanvasGroup* group = panel->AddComponent<CanvasGroup>();
  UITweens::Fade(img, 0, 0.5f)->SetEase(Ease::Linear);
  UITweens::Fade(group, 0.2f, 0.5f);
  UITweens::AnchorPos(panel, {0, 300}, 0.5f);
  UITweens::SizeDelta(panel, {200, 50}, 0.5f);
  Frame(15);  // a quarter second: half way for the linear fade
  EXPECT_NEAR(img->color.a, 0.5f, 0.02f);
  Frame(20);
  EXPECT_FLOAT_EQ(img->color.a, 0);
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);
  EXPECT_EQ(panel->rect()->anchoredPosition, (Vector2{0, 300}));
  EXPECT_EQ(panel->rect()->sizeDelta, (Vector2{200, 50}));
  EXPECT_FLOAT_EQ(img->DrawColor(CanvasGroup::AlphaOf(panel)).a, 0);
}

TEST_F(UITweenTest, TweenDiesWithItsWidget) {
  GameObject* panel = Box("panel", canvasGo, {0, 0}, {100, 100});
  auto t = UITweens::Fade(panel->AddComponent<Image>(), 0, 1);
  Frame(5);
  DestroyImmediate(panel);
  Frame(5);
  EXPECT_FALSE(t->IsActive());
}

}  // namespace
}  // namespace ib::uitest
