// The title screen and level select in a window on a virtual display, with
// real mouse input sent by xdotool: a player who has won two levels starts at
// the title screen, opens level select, swipes the chapters with a drag and
// with the wheel (Shift and the wheel, and the sideways wheel) and sees the
// strip come to rest on each, goes back to the first chapter, enters level 3,
// draws its hint line and wins it, goes back through level select to the
// title screen, and from level 4, which the win opened, home to the title
// screen once more. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "WindowGame.h"
#include "common/TempDir.h"
#include "data/DataMgr.h"
#include "data/PrefKeys.h"
#include "flow/GameApp.h"
#include "flow/GameController.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "platform/UITestDriver.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;
using ib::Vector2;
using ib::test::WindowGame;
using ib::test::window::ReadFile;
using ib::test::window::Sleep;

// A player who has won the first two levels of chapter 1, written to the game's own store.
void SeedTwoWins(const fs::path& dir) {
  ib::PlayerPrefs::Open((dir / "prefs.db").string());
  for (int level : {0, 1})
    ib::PlayerPrefs::SetInt(std::string(ib::PrefKeys::levelStarPrefix) + "0_" + std::to_string(level), 3);
  ib::PlayerPrefs::SetInt(ib::DataMgr::maxLevelKey, 2);
  ib::PlayerPrefs::Close();
}

// Where the screens draw the widgets this test presses: the same game booted headless in
// this process on a copy of the player's data, walked along the same way by the UI test
// driver. The layout then comes from the screens themselves, not from numbers kept here.
std::map<std::string, Vector2> Spots(const fs::path& seeded, std::string& why) {
  std::map<std::string, Vector2> at;
  ib::test::TempDir copy("inkbridge-spots");
  fs::copy_file(seeded / "prefs.db", fs::path(copy.path()) / "prefs.db");
  ib::Log::SetStderrLevel(ib::LogLevel::Warning);  // its log is its own, in the copy
  ib::Engine engine;
  ib::AppInfo::SetStreamingAssetsPath(IB_STREAMING_DIR);
  ib::AppInfo::SetPackagePath(std::string(IB_STREAMING_DIR) + "/inkbridge.pkg");
  ib::AssetBundleManager::ResetMain();
  ib::GameOptions o;
  o.headless = true;
  o.dataDir = copy.path();
  o.assetsDir = std::string(IB_SOURCE_DIR) + "/assets";
  {
    ib::GameApp app(engine);
    if (!app.Boot(o)) {
      why = "the game does not boot headless";
      return at;
    }
    ib::GameController* c = ib::GameController::Instance.get();
    ib::UITestDriver ui(engine);
    auto until = [&](auto done, int frames) {
      for (int i = 0; i < frames && !done(); ++i) ui.Frames(1);
      return done();
    };
    auto uncovered = [&] { return !c->uimgr->black->gameObject()->activeSelf(); };
    auto take = [&](const std::string& name, const std::string& path) {
      if (!until([&] { return ui.IsVisible(path); }, 240)) why += " no " + path + ";";
      at[name] = ui.CenterOf(path);
    };
    take("title/level select", "buttons/btnLevel");
    ui.Click("buttons/btnLevel");
    until(uncovered, 240);
    take("level select/level 3", "chapter0/Viewport/Content/2");
    take("level select/return", "UIStartView/top/btnReturn");
    take("level select/level 4", "chapter0/Viewport/Content/3");
    ui.Click("chapter0/Viewport/Content/2");
    until([&] { return c->level() != nullptr && uncovered(); }, 240);
    take("level/home", "HUD/btnHome");
    c->SetCurrStar(3);  // as the hint line wins it: the panel itself, without the video offer
    c->Win();           // as the meeting does
    c->uimgr->gameView->ShowWin();
    take("win/level select", "winview/panel/btnBack");
  }
  ib::Resources::SetByteSource(nullptr);
  ib::Log::SetFile("");
  ib::Settings::Reset();
  ib::Log::SetStderrLevel(ib::LogLevel::Info);
  return at;
}

TEST(WindowNavigation, TitleLevelSelectSwipesAndLevelThreeWonWithTheRealMouse) {
  if (!WindowGame::Usable()) GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (Debian: xvfb, xdotool)";
  ib::test::TempDir tmp("inkbridge-window-nav");
  fs::path dir = tmp.path();
  SeedTwoWins(dir);
  std::string why;
  const std::map<std::string, Vector2> at = Spots(dir, why);
  ASSERT_TRUE(why.empty()) << why;
  auto spot = [&](const std::string& name) { return at.at(name); };

  WindowGame g;
  ASSERT_TRUE(g.Start(dir, {"--set", "traceInput=1", "--set", "traceSound=1"})) << g.why;
  ASSERT_TRUE(g.WaitForLog("startup: first frame rendered", 20)) << g.Log();
  Sleep(500);
  EXPECT_EQ(g.Count("stage ENTER"), 0) << "past the first levels the game starts at the title screen";

  // Each step waits for one more of these in the log than there was before it.
  auto more = [&](const std::string& what, auto act, double seconds = 10) {
    const int before = g.Count(what);
    return act() && g.WaitForLog(what, seconds, before + 1);
  };
  const std::string atFirst = "UIStartView: chapter 0 in place at x 0\n";
  // From a screen shown at the black step of the cover until the cover is gone (0.3 s, and frames to spare).
  const int kCover = 700;

  // Title screen → level select; the strip rests on chapter 1.
  ASSERT_TRUE(more(atFirst, [&] { return g.Click(spot("title/level select")); })) << g.Log();
  Sleep(kCover);

  // A drag from right to left across the page: the next chapter.
  const Vector2 tile3 = spot("level select/level 3");
  auto sweep = [&](float fromX, float toX) {
    std::vector<Vector2> path;
    for (int i = 0; i <= 8; ++i) path.push_back({fromX + (toX - fromX) * static_cast<float>(i) / 8, tile3.y});
    return g.Drag(path, 25);
  };
  EXPECT_TRUE(more("UIStartView: chapter 1 in place at x -640\n", [&] { return sweep(520, 120); })) << g.Log();
  // Shift and the wheel turned down: the chapter after that.
  EXPECT_TRUE(more("UIStartView: chapter 2 in place at x -1280\n", [&] { return g.Wheel(tile3, 5, 1, "shift"); }))
      << g.Log();
  EXPECT_GE(g.Count("input: wheel (1, 0)"), 1) << g.Log();
  // The plain wheel scrolls the page's tiles and leaves the chapter; the sideways wheel flips it back.
  EXPECT_TRUE(more("input: wheel (0, -", [&] { return g.Wheel(tile3, 5, 2); })) << g.Log();
  EXPECT_TRUE(more("UIStartView: chapter 1 in place at x -640\n", [&] { return g.Wheel(tile3, 6); })) << g.Log();
  EXPECT_EQ(g.Count("UIStartView: chapter 2 in place"), 1) << g.Log();
  // A drag from left to right: back to chapter 1, where level 3 waits.
  ASSERT_TRUE(more(atFirst, [&] { return sweep(120, 520); })) << g.Log();

  // Level 3, won with its hint line drawn by a real drag.
  ASSERT_TRUE(more("stage ENTER level 2 ", [&] { return g.Click(tile3); })) << g.Log();
  Sleep(kCover);
  std::vector<Vector2> stroke;
  for (Vector2 p : ib::test::window::HintStroke("level2")) stroke.push_back(WindowGame::WorldToScreen(p.x, p.y));
  ASSERT_GE(stroke.size(), 2u);
  const int videoChecks = g.Count("CheckVideaLoaded");
  ASSERT_TRUE(more(
      "stage WIN level 2 ", [&] { return g.Drag(stroke); }, 40))
      << g.Log();

  // The win panel's way back: level select, whose return button leads to the title screen,
  // where the level select button is pressed once more to show that the title screen is there.
  ASSERT_TRUE(g.WaitForLog("CheckVideaLoaded", 10, videoChecks + 1)) << g.Log();
  Sleep(500);
  ASSERT_TRUE(more(atFirst, [&] { return g.Click(spot("win/level select")); })) << g.Log();
  Sleep(kCover);
  ASSERT_TRUE(g.Click(spot("level select/return")));  // at once, without the cover
  Sleep(300);
  ASSERT_TRUE(more(atFirst, [&] { return g.Click(spot("title/level select")); })) << g.Log();
  Sleep(kCover);

  // The win opened level 4; its home button leads to the title screen, which again leads on.
  ASSERT_TRUE(more("stage ENTER level 3 ", [&] { return g.Click(spot("level select/level 4")); })) << g.Log();
  Sleep(kCover);
  // The title screen's music starts when it shows, at the black step.
  ASSERT_TRUE(more("sound: bgms 0 sounds/music_menu.ogg heard", [&] { return g.Click(spot("level/home")); }))
      << g.Log();
  EXPECT_EQ(g.Count("stage BACKHOME level 3 "), 1) << g.Log();
  Sleep(kCover);
  EXPECT_TRUE(more(atFirst, [&] { return g.Click(spot("title/level select")); })) << g.Log();

  EXPECT_EQ(g.game.Stop(SIGTERM), 0) << ReadFile(g.output());
  g.xvfb.Stop(SIGTERM);
}

}  // namespace
