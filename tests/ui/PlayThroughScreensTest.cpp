// A chapter-one level played through the game's own screens, headless, as a
// player would: the HUD follows the ink, retry starts afresh, the hint line
// wins, the win panel shows the stars and the score, and next, retry and
// home lead where they should.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "data/PrefKeys.h"
#include "flow/GameApp.h"
#include "flow/LevelBodies.h"
#include "flow/LevelRunner.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"

namespace ib::test {
namespace {

class PlayThroughScreens : public GameWorld {
 protected:
  void TearDown() override {
    Resources::SetByteSource(nullptr);
    Log::SetFile("");
    Settings::Reset();
    GameWorld::TearDown();
  }

  /// Draws strokes (world units) with finger 0, a point a frame.
  void Draw(const std::vector<std::vector<Vector2>>& strokes) {
    InputScript script = LevelRunner::StrokesToScript(strokes, 0, 4);
    for (int f = 0; f <= script.lastFrame() + 1; ++f) {
      script.Feed(f);
      Frames(1);
    }
  }
  /// Frames until `done` holds, at most `seconds` of play.
  template <class F>
  bool Until(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Frames(1);
    return done();
  }
  /// The game as it ships, headless, over the data folder: resources from the built bundles.
  GameController* Boot(GameApp& app) {
    AppInfo::SetStreamingAssetsPath(IB_STREAMING_DIR);
    AppInfo::SetPackagePath(std::string(IB_STREAMING_DIR) + "/inkbridge.pkg");
    AssetBundleManager::ResetMain();
    GameOptions o;
    o.headless = true;
    o.dataDir = Path("data");
    o.assetsDir = std::string(IB_SOURCE_DIR) + "/assets";
    if (!app.Boot(o)) return nullptr;
    GameController* c = GameController::Instance.get();
    return c && c->uimgr && c->uimgr->gameView ? c : nullptr;
  }
  int HudStars(UIGameView* v) const {
    int n = 0;
    for (auto& s : v->gamestars) n += s->activeSelf();
    return n;
  }
};

TEST_F(PlayThroughScreens, DrawWinAndGoOnThroughTheScreens) {
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  GameApp app(*engine_);
  GameController* c = Boot(app);
  ASSERT_TRUE(c);
  std::vector<std::string> stages;
  GameHooks::Get().onStageData = [&](float, const std::string& reason) { stages.push_back(reason); };
  UIGameView* view = c->uimgr->gameView.get();
  UITestDriver ui(*engine_);
  ASSERT_NE(WaitForLevel(c, 120), nullptr);
  Frames(2);
  EXPECT_TRUE(ui.IsVisible("HUD/btnRetry1"));
  EXPECT_EQ(ui.TextOf("HUD/txtLevelName1"), "Level 1");
  EXPECT_EQ(ui.TextOf("HUD/inkBar/txtPenValue"), "100%");
  EXPECT_EQ(HudStars(view), 3);

  // A long stroke in the sky spends most of the ink: the bar and the stars drop.
  Draw({{{-4, 6}, {-2, 6}, {0, 6}, {2, 6}, {4, 6}}});
  EXPECT_EQ(ui.TextOf("HUD/inkBar/txtPenValue"), std::to_string(c->GetLevelScore()) + "%");
  EXPECT_LT(c->GetLevelScore(), 40);
  EXPECT_EQ(HudStars(view), 1);
  EXPECT_EQ(c->CurrStar(), 1);

  // Retry: the level again behind the cover, with a full bar.
  stages.clear();
  const int entered = c->GameLevelMgr->enterCount;
  ASSERT_TRUE(ui.Click("HUD/btnRetry1"));
  ASSERT_TRUE(Until([&] { return c->GameLevelMgr->enterCount > entered && c->level(); }, 3));
  ASSERT_TRUE(Until([&] { return !c->uimgr->black->gameObject()->activeSelf(); }, 2));
  EXPECT_EQ(stages.front(), "RETRY");
  EXPECT_EQ(ui.TextOf("HUD/inkBar/txtPenValue"), "100%");
  EXPECT_EQ(HudStars(view), 3);

  // The hint's line wins; the panel shows the win's stars and the ink left.
  Draw(HintStrokes(c->level()));
  const std::string percent = ui.TextOf("HUD/inkBar/txtPenValue");
  EXPECT_NE(percent, "100%");
  ASSERT_TRUE(Until([&] { return ui.IsVisible("winview/panel/btnOK"); }, 20)) << "no win panel";
  const int stars = c->CurrStar();
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), stars);
  EXPECT_EQ(HudStars(view), stars);
  EXPECT_EQ(percent, std::to_string(c->GetLevelScore()) + "%");
  EXPECT_EQ(ui.TextOf("winview/panel/txtLevelName"), "Level 1");
  // The win's commit done, the stars show from this frame on.
  PlayerPrefs::Save();
  Frames(60 + 60 * stars + 30);  // the stars fly in one after another, the numbers count up
  EXPECT_EQ(ui.TextOf("winview/panel/totals/score"), std::to_string(c->GetLevelScore()));
  EXPECT_EQ(ui.TextOf("winview/panel/totals/txtTotalStar"), DataMgr::GetTotalStar());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ui.IsVisible("winview/panel/stars/" + std::to_string(i) + "/fly"), i < stars);

  // Next: the second level, the panel gone.
  ASSERT_TRUE(ui.Click("winview/panel/btnOK"));
  ASSERT_TRUE(Until([&] { return c->GetCurrentLevelIndex() == 1 && c->level(); }, 3));
  ASSERT_TRUE(Until([&] { return !c->uimgr->black->gameObject()->activeSelf(); }, 2));
  EXPECT_EQ(ui.TextOf("HUD/txtLevelName1"), "Level 2");
  EXPECT_FALSE(ui.IsVisible("winview/panel/btnOK"));

  // Home: the title screen, whose start button leads back into the level being played.
  stages.clear();
  ASSERT_TRUE(ui.Click("HUD/btnHome"));
  ASSERT_TRUE(Until([&] { return !c->uimgr->black->gameObject()->activeSelf(); }, 3));
  EXPECT_TRUE(ui.IsVisible("buttons/btnStart"));
  EXPECT_EQ(stages.front(), "BACKHOME");
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_EQ(ui.TextOf("buttons/btnStart/t"), "Level 2");
  const int before = c->GameLevelMgr->enterCount;
  ASSERT_TRUE(ui.Click("buttons/btnStart"));
  ASSERT_TRUE(Until([&] { return c->GameLevelMgr->enterCount > before && c->level(); }, 3));
  EXPECT_EQ(c->GetCurrentLevelIndex(), 1);
  EXPECT_TRUE(Until([&] { return ui.IsVisible("HUD/btnHome"); }, 2));
}

TEST_F(PlayThroughScreens, AReturningPlayerFindsTheStartButtonWhereTheLastRunLeftOff) {
  // Two levels won and the third one last played, as the last run stored them.
  PlayerPrefs::Open(Path("data") + "/prefs.db");
  for (int level : {0, 1})
    PlayerPrefs::SetInt(std::string(PrefKeys::levelStarPrefix) + "0_" + std::to_string(level), 3);
  PlayerPrefs::SetInt(PrefKeys::maxLevelKey, 2);
  PlayerPrefs::SetString(PrefKeys::lastPlayLevelNameKey, "0_2");
  PlayerPrefs::Close();
  engine_.reset();
  engine_ = std::make_unique<Engine>();
  GameApp app(*engine_);
  GameController* c = Boot(app);
  ASSERT_TRUE(c);
  UITestDriver ui(*engine_);
  Frames(30);
  ASSERT_TRUE(ui.IsVisible("buttons/btnStart")) << "past the first levels the game starts at the title screen";
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::lastPlayLevelNameKey), "0_2");
  EXPECT_EQ(ui.TextOf("buttons/btnStart"), "Level 3");
}

}  // namespace
}  // namespace ib::test
