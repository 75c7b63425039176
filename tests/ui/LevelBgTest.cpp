// Backgrounds per theme, chapter and level, the shapes' tint from them, the
// shipped pictures, and the level-select tiles' pictures.
#include <gtest/gtest.h>

#include <set>

#include "Screens.h"
#include "common/GameWorld.h"
#include "platform/ImageIO.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UIGraphic.h"
#include "shapes/ShapeLevelHost.h"
#include "ui/FlatArt.h"
#include "ui/UiLevelBgController.h"

namespace ib::test {
namespace {

// Checks which pictures and shape tint a level gets from a small hand-made config, that the
// shipped configs name pictures that load, and which picture a level-select tile shows. Build()
// makes the config and controller and wires UiLevelBgController to its three child objects;
// config, c and bg are null until it has run. Enter() or SetLevelBg() then changes the background,
// and the tests read the result from those children, from GetRectColor() and from ShapeLevelHost.
// The shipped-config and tile tests use data of their own and don't call Build().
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

  // Three themes, each there for one rule. In theme 0, chapter 0 has its own item, bg/b takes
  // chapter 1 plus the single level 2/1, and bg/c names no chapter, so it is reached only as the
  // last item. Theme 3 holds one such item, which therefore serves every chapter, and theme 5 has
  // none.
  void Build() {
    config = MakeConfig({2, 2, 2}, {"2/0"});
    LevelBgGroup plain;
    plain.No = 0;
    plain.LevelBgItems = {Item("bg/a", "bg/a_level", {0}, kRed), Item("bg/b", "bg/b_level", {1}, kGreen, {{2, 1}}),
                          Item("bg/c", "", {}, kBlue)};
    LevelBgGroup night;
    night.No = 3;
    night.LevelBgItems = {Item("bg/night", "bg/night_level", {}, Color::black())};
    LevelBgGroup empty;
    empty.No = 5;
    config->LevelBgConfig.LevelBgGroups = {plain, night, empty};
    c = MakeController(config);
    GameObject* go = GameObject::Create("bg");
    // The object stays inactive until its three slots are filled, so the component first becomes
    // active with them in place.
    go->SetActive(false);
    bg = go->AddComponent<UiLevelBgController>();
    bg->Bg = GameObject::Create("Bg", go)->AddComponent<FlatPicture>();
    bg->LevelBg = GameObject::Create("LevelBg", go)->AddComponent<FlatBackdrop>();
    bg->BgEffectRoot = GameObject::Create("effects", go);
    go->SetActive(true);
    Frames(1);
  }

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
      {0, 1, "bg/a", "bg/a_level", true},
      {1, 0, "bg/b", "bg/b_level", true},
      {2, 1, "bg/b", "bg/b_level", true},  // named by level
      {2, 0, "bg/c", nullptr, false},      // no chapter match: the last; a story level hides effects
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.chap << "/" << k.level);
    ASSERT_TRUE(Enter(c, k.chap, k.level));
    EXPECT_EQ(bg->Bg->art, k.bg);
    // When the level picture is hidden only its enabled state is compared; its art is not checked.
    EXPECT_EQ(bg->LevelBg->enabled(), k.levelBg != nullptr);
    if (k.levelBg) {
      EXPECT_EQ(bg->LevelBg->art, k.levelBg);
    }
    EXPECT_EQ(bg->BgEffectRoot->activeSelf(), k.effects);
  }
}

TEST_F(LevelBg, ThemesChooseTheGroupAndTheShapesTint) {
  Build();
  ASSERT_TRUE(Enter(c, 1, 0));
  ASSERT_TRUE(ShapeLevelHost::Current());
  // The tint reaches the shapes through the current host, which is why the host is asserted before
  // it is dereferenced.
  EXPECT_EQ(*ShapeLevelHost::Current()->GetRectColor(), kGreen);  // chapter 1's item
  struct Case {
    int no;
    const char* bg;
    Color tint;
  } cases[] = {{3, "bg/night", Color::black()},
               {7, "bg/b", kGreen},           // no such theme: the first group
               {5, "bg/b", Color::clear()}};  // a theme without items leaves the pictures
  // The order of the cases matters. Theme 7 falls back to the first group and puts bg/b on screen,
  // so theme 5 is expected to show bg/b still while its tint turns clear. Straight after theme 3
  // the picture left over would be bg/night.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.no);
    bg->SetLevelBg(k.no, false);
    EXPECT_EQ(bg->Bg->art, k.bg);
    EXPECT_EQ(bg->GetRectColor(), k.tint);
    EXPECT_FALSE(bg->BgEffectRoot->activeSelf());
  }
  // Recovering restores the last requested state instead of turning the effects on: after
  // SetLevelBg(..., false) they stay off, but once they were asked for, a hide followed by a
  // recover brings them back.
  bg->OnRecoverBgEffect();
  EXPECT_FALSE(bg->BgEffectRoot->activeSelf());
  bg->OnShowOrHideBgEffect(true);
  bg->OnHideBgEffect();
  bg->OnRecoverBgEffect();
  EXPECT_TRUE(bg->BgEffectRoot->activeSelf());

  Destroy(bg->gameObject());
  // The frame lets the destruction take effect before the host is looked up.
  Frames(1);
  EXPECT_FALSE(ShapeLevelHost::Current()) << "shapes keep their colours once it is gone";
}

// Perceived lightness, enough to tell whether two flat colours stand apart.
float Luma(Color k) { return 0.3f * k.r + 0.59f * k.g + 0.11f * k.b; }

TEST_F(LevelBg, EveryShippedThemeAndChapterHasItsOwnPictures) {
  ASSERT_TRUE(GameConfigs::LoadAbConfigs());
  for (const auto& cfg : GameConfigs::abConfigs()) {
    ASSERT_TRUE(cfg);
    const auto& groups = cfg->LevelBgConfig.LevelBgGroups;
    ASSERT_EQ(groups.size(), 3u);
    // Sets drop duplicates, so 3 themes times 3 chapters give 9 entries only if no picture is used
    // twice. They start empty for each config, so two configs may share pictures.
    std::set<std::string> screens, levels;
    for (const LevelBgGroup& g : groups) {
      SCOPED_TRACE(g.No);
      EXPECT_TRUE(Resources::Load<Sprite>(g.LogoSprite.path));
      EXPECT_TRUE(Prefab::Load(g.LogoEffect.path));
      for (const SpriteRef* mission : {&g.ballMissionSprite, &g.iceMissionSprite})
        EXPECT_TRUE(FlatArt::Load(mission->path)) << mission->path;
      for (int chap = 0; chap < 3; ++chap) {
        SCOPED_TRACE(chap);
        const LevelBgItem* item = g.GetItem(chap, 1);
        ASSERT_TRUE(item);
        screens.insert(item->Bg.path);
        levels.insert(item->LevelBg.path);
        auto screen = FlatArt::Load(item->Bg.path);
        auto level = FlatArt::Load(item->LevelBg.path);
        ASSERT_TRUE(screen && level);
        EXPECT_TRUE(screen->backgroundFirst() && level->backgroundFirst()) << "a sky that frames the picture";
        EXPECT_TRUE(Resources::Load<Sprite>(item->Bg.path)) << "the same picture as a sprite";
        EXPECT_TRUE(Prefab::Load(item->BgEffect.path));
        // Level ground must stand out from the sky behind it.
        EXPECT_GT(std::abs(Luma(item->ShapeColor) - Luma(level->runs()[0].color)), 0.1f) << item->LevelBg.path;
      }
    }
    EXPECT_EQ(screens.size(), 9u);
    EXPECT_EQ(levels.size(), 9u);
  }
}

TEST_F(LevelBg, ATileShowsItsWinPictureElseItsChaptersOwn) {
  auto cfg = MakeConfig({2, 2});
  GameController* gc = MakeController(cfg, false, false);
  UIMgr* ui = LoadScreens(gc);
  ASSERT_TRUE(ui && ui->startView);
  Frames(3);
  ASSERT_TRUE(ui->startView->built());
  struct Case {
    int chap, level;
    bool thumbnail;  // written before the tile is redrawn
  } cases[] = {{0, 0, false}, {1, 1, false}, {1, 1, true}};
  // Level 1/1 comes twice, first without a saved picture and then with one. The saved file stays
  // on disk, so the plain case has to run before it.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.chap << "/" << k.level << (k.thumbnail ? " won" : ""));
    StartItem* tile = ui->startView->Item(k.chap, k.level);
    ASSERT_TRUE(tile && tile->bg);
    if (k.thumbnail) {
      // The picture a win saves, named after the level object.
      ASSERT_TRUE(SavePng(PixelImage(320, 320, Color{0.2f, 0.4f, 0.6f, 1}), Path("data/level1.png")));
    }
    tile->UpdateInfo();
    const auto& pic = tile->bg->overrideSprite;
    ASSERT_TRUE(pic);
    if (k.thumbnail) {
      // Width and colour together identify the saved picture; 0.01 leaves room for rounding to
      // 8-bit channels, where one step is about 0.004.
      EXPECT_EQ(pic->texture->width(), 320);
      EXPECT_NEAR(pic->texture->GetPixel(10, 10).b, 0.6f, 0.01f);
    } else {
      EXPECT_EQ(pic, Resources::Load<Sprite>("ui/bg/tile_chapter" + std::to_string(k.chap)));
    }
  }
}

}  // namespace
}  // namespace ib::test
