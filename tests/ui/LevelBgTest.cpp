// Backgrounds per theme, chapter and level, and the shapes' tint from them.
#include <gtest/gtest.h>

#include "common/GameWorld.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UIGraphic.h"
#include "shapes/ShapeLevelHost.h"
#include "ui/UiLevelBgController.h"

namespace ib::test {
namespace {

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

class LevelBg : public GameWorld {
 protected:
  LevelBg() : GameWorld(Assets::Game) {}

  static LevelBgItem Item(const char* bg, const char* levelBg, std::vector<int> chaps, Color tint,
                          std::vector<LevelBgByChapLevel> special = {}) {
    LevelBgItem i;
    i.Bg.path = bg;
    i.LevelBg.path = levelBg;
    i.ChapIndexs = std::move(chaps);
    i.Special = std::move(special);
    i.ShapeColor = tint;
    return i;
  }

  void Build() {
    config = MakeConfig({2, 2, 2}, {"2/0"});
    LevelBgGroup plain;
    plain.No = 0;
    plain.LevelBgItems = {Item("ui/panel", "ui/bar_bg", {0}, kRed),
                          Item("ui/button", "ui/bar_fill", {1}, kGreen, {{2, 1}}),
                          Item("ui/button_round", "", {}, kBlue)};
    LevelBgGroup night;
    night.No = 3;
    night.LevelBgItems = {Item("ui/icons/coin", "ui/icons/idea", {}, Color::black())};
    config->LevelBgConfig.LevelBgGroups = {plain, night};
    c = MakeController(config);
    GameObject* go = GameObject::Create("bg");
    go->SetActive(false);
    bg = go->AddComponent<UiLevelBgController>();
    bg->Bg = GameObject::Create("Bg", go)->AddComponent<Image>();
    bg->LevelBg = GameObject::Create("LevelBg", go)->AddComponent<Image>();
    bg->BgEffectRoot = GameObject::Create("effects", go);
    go->SetActive(true);
    Frames(1);
  }
  static std::shared_ptr<Sprite> S(const char* p) { return Resources::Load<Sprite>(p); }

  std::shared_ptr<GameConfig> config;
  GameController* c = nullptr;
  UiLevelBgController* bg = nullptr;
};

TEST_F(LevelBg, EachLevelShowsItsChaptersBackground) {
  Build();
  struct Case {
    int chap, level;
    const char *bg, *levelBg;  // levelBg null: hidden
    bool effects;
  } cases[] = {
      {0, 1, "ui/panel", "ui/bar_bg", true},
      {1, 0, "ui/button", "ui/bar_fill", true},
      {2, 1, "ui/button", "ui/bar_fill", true},   // named by level
      {2, 0, "ui/button_round", nullptr, false},  // no chapter match: the last; a story level hides effects
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.chap << "/" << k.level);
    ASSERT_TRUE(Enter(c, k.chap, k.level));
    EXPECT_EQ(bg->Bg->sprite, S(k.bg));
    EXPECT_EQ(bg->LevelBg->enabled(), k.levelBg != nullptr);
    if (k.levelBg) {
      EXPECT_EQ(bg->LevelBg->sprite, S(k.levelBg));
    }
    EXPECT_EQ(bg->BgEffectRoot->activeSelf(), k.effects);
  }
}

TEST_F(LevelBg, ThemesChooseTheGroupAndTheShapesTint) {
  Build();
  ASSERT_TRUE(Enter(c, 1, 0));
  ASSERT_TRUE(ShapeLevelHost::Current());
  EXPECT_EQ(*ShapeLevelHost::Current()->GetRectColor(), kGreen);  // chapter 1's item
  struct Case {
    int no;
    const char* bg;
    Color tint;
  } cases[] = {{3, "ui/icons/coin", Color::black()}, {7, "ui/button", kGreen}};  // 7: no such theme
  for (const Case& k : cases) {
    SCOPED_TRACE(k.no);
    bg->SetLevelBg(k.no, false);
    EXPECT_EQ(bg->Bg->sprite, S(k.bg));
    EXPECT_EQ(bg->GetRectColor(), k.tint);
    EXPECT_FALSE(bg->BgEffectRoot->activeSelf());
  }
  bg->OnRecoverBgEffect();
  EXPECT_FALSE(bg->BgEffectRoot->activeSelf());
  bg->OnShowOrHideBgEffect(true);
  bg->OnHideBgEffect();
  bg->OnRecoverBgEffect();
  EXPECT_TRUE(bg->BgEffectRoot->activeSelf());

  Destroy(bg->gameObject());
  Frames(1);
  EXPECT_FALSE(ShapeLevelHost::Current()) << "shapes keep their colours once it is gone";
}

}  // namespace
}  // namespace ib::test
