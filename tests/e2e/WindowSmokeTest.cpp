// The window build on a virtual display: a real mouse drag sent with xdotool
// reaches the game as touch 0 and as the mouse, draws the level's bridge,
// real clicks take the win panel's next button and the HUD's retry, the
// game's sounds start in order on SDL's dummy audio device, and the frame
// shown afterwards is saved and checked. Skipped where Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "WindowGame.h"
#include "common/TempDir.h"
#include "platform/ImageIO.h"

namespace {

namespace fs = std::filesystem;
using ib::test::WindowGame;
using ib::test::window::ReadFile;
using ib::test::window::Sleep;

TEST(WindowSmoke, ARealDragDrawsTheBridgeAndRealClicksTakeNextAndRetry) {
  if (!WindowGame::Usable())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window smoke test (Debian: xvfb, xdotool)";
  ib::test::TempDir tmp("inkbridge-window");
  fs::path dir = tmp.path();
  WindowGame g;
  ASSERT_TRUE(
      g.Start(dir, {"--screenshot", (dir / "shot.png").string(), "--set", "traceInput=1", "--set", "traceSound=1"}))
      << g.why;
  ASSERT_TRUE(g.WaitForLog("stage ENTER level 0", 20)) << g.Log();

  // The level's own hint is the bridge: drag along its first stroke.
  std::vector<ib::Vector2> stroke;
  for (ib::Vector2 p : ib::test::window::HintStroke("level0")) stroke.push_back(WindowGame::WorldToScreen(p.x, p.y));
  ASSERT_GE(stroke.size(), 2u);
  ASSERT_TRUE(g.Drag(stroke));

  // The drag is touch 0 and the mouse; the bridge carries the boy to the girl.
  EXPECT_TRUE(g.WaitForLog("stage WIN level 0", 40)) << g.Log();
  std::string text = g.Log();
  EXPECT_NE(text.find("input: touch 0 Began"), std::string::npos);
  EXPECT_NE(text.find("input: touch 0 Ended"), std::string::npos);
  EXPECT_NE(text.find("input: mouse 0 down"), std::string::npos);
  EXPECT_NE(text.find("input: mouse 0 up"), std::string::npos);
  // The level is heard on SDL's dummy device: its music, the pen, the boy's steps and the win, in that
  // order, each really playing; the meeting buzzes (a shake of the picture).
  std::vector<size_t> heard;
  for (const char* sound : {"bgms 1 sounds/music_game.ogg", "events 1 sounds/pencil.ogg",
                            "boyAnimation 1 sounds/boy_step.ogg", "settlement 0 sounds/win.ogg"}) {
    heard.push_back(text.find(std::string("sound: ") + sound + " heard"));
    EXPECT_NE(heard.back(), std::string::npos) << sound << "\n" << text;
  }
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_EQ(text.find(" silent\n"), std::string::npos) << text;
  EXPECT_NE(text.find("host: StartShock 10"), std::string::npos);

  // The win panel's next button and the HUD's retry, clicked where the screens draw them (canvas
  // units are game pixels on the 640 x 1136 screen, y down from the top).
  auto click = [&](float gx, float gy) { return g.Click({gx, WindowGame::kGameH - gy}); };
  ASSERT_TRUE(g.WaitForLog("CheckVideaLoaded", 10)) << g.Log();
  Sleep(500);
  ASSERT_TRUE(click(320 + 85, 568 + 236));  // winview/panel/btnOK
  EXPECT_TRUE(g.WaitForLog("stage ENTER level 1 ", 10)) << g.Log();
  Sleep(800);
  ASSERT_TRUE(click(148, 56));  // HUD/btnRetry1
  EXPECT_TRUE(ib::test::window::WaitFor(
      [&] { return g.Count("stage RETRY level 1 ") == 1 && g.Count("stage ENTER level 1 ") == 2; }, 10))
      << g.Log();
  Sleep(800);  // the cover fades out

  // Closing the window ends the game normally, and it saves the frame it showed.
  EXPECT_EQ(g.game.Stop(SIGTERM), 0) << ReadFile(g.output());
  EXPECT_NE(ReadFile(g.output()).find("running in its window"), std::string::npos) << "the game says it started";
  auto shot = ib::LoadPng((dir / "shot.png").string());
  ASSERT_TRUE(shot) << ReadFile(g.output());
  EXPECT_EQ(shot->width, 640);
  EXPECT_EQ(shot->height, 1136);
  // A drawn scene, not a blank surface: sky at the top, ground at the bottom.
  ib::Color sky = shot->GetPixel(320, 800), ground = shot->GetPixel(40, 40);
  EXPECT_GT(std::abs(sky.r - ground.r) + std::abs(sky.g - ground.g) + std::abs(sky.b - ground.b), 0.05f);
  g.xvfb.Stop(SIGTERM);
}

}  // namespace
