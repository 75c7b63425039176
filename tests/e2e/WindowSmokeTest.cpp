// The window build on a virtual display: a real mouse drag sent with xdotool
// reaches the game as touch 0 and as the mouse, draws the level's bridge,
// real clicks take the win panel's next button and the HUD's retry, the
// game's sounds start in order on SDL's dummy audio device, and the frame
// shown afterwards is saved and checked. Skipped where Xvfb or
// xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "platform/ImageIO.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// `passFd`, when given, becomes the child's descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log,
            int passFd = -1) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&fa, passFd, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A line from `fd`, waiting at most `seconds` for it; empty when none came.
std::string ReadLine(int fd, double seconds) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (line.find('\n') == std::string::npos) {
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    char c[64];
    ssize_t n = 0;
    if (ms <= 0 || ::poll(&p, 1, ms) <= 0 || (n = ::read(fd, c, sizeof c)) <= 0) return {};
    line.append(c, static_cast<size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

template <class Pred>
bool WaitFor(Pred pred, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

// Kills the process (group) on every way out of the test.
struct Child {
  pid_t pid = -1;
  ~Child() { Stop(SIGKILL); }
  int Stop(int sig) {
    if (pid <= 0) return -1;
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(WindowSmoke, ARealDragDrawsTheBridgeAndRealClicksTakeNextAndRetry) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window smoke test (Debian: xvfb, xdotool)";
  ib::test::TempDir tmp("inkbridge-window");
  fs::path dir = tmp.path();
  fs::create_directories(dir / "data");

  // Xvfb picks a free display itself and names it once it takes clients: a socket file alone
  // may be another run's server, or one not listening yet, and the game would find no window.
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  Child xvfb;
  xvfb.pid = Spawn(
      {Capture("command -v Xvfb | tr -d '\\n'"), "-displayfd", "3", "-screen", "0", "720x1280x24", "-nolisten", "tcp"},
      {}, (dir / "xvfb.txt").string(), ready[1]);
  ::close(ready[1]);
  ASSERT_GT(xvfb.pid, 0);
  std::string displayNo = ReadLine(ready[0], 20);
  ::close(ready[0]);
  ASSERT_FALSE(displayNo.empty()) << ReadFile(dir / "xvfb.txt");
  std::string display = ":" + displayNo;

  Child game;
  game.pid = Spawn({std::string(IB_BINARY_DIR) + "/app/inkbridge", "--data-dir", (dir / "data").string(),
                    "--screenshot", (dir / "shot.png").string(), "--set", "traceInput=1", "--set", "traceSound=1"},
                   {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"}, (dir / "game.txt").string());
  ASSERT_GT(game.pid, 0);
  std::string xdo = "DISPLAY=" + display + " xdotool ";
  std::string win;
  ASSERT_TRUE(WaitFor(
      [&] {
        win = Capture(xdo + "search --name Inkbridge 2>/dev/null | head -1 | tr -d '\\n'");
        return !win.empty();
      },
      20))
      << ReadFile(dir / "game.txt");
  fs::path log = dir / "data" / "inkbridge.log";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("stage ENTER level 0") != std::string::npos; }, 20))
      << ReadFile(log);

  // Where the game screen sits in the window: scaled to fit, letterboxed.
  int wx = 0, wy = 0, ww = 0, wh = 0;
  std::istringstream geo(Capture(xdo + "getwindowgeometry --shell " + win));
  for (std::string line; std::getline(geo, line);) {
    auto val = [&](const char* k) { return std::stoi(line.substr(std::string(k).size())); };
    if (line.rfind("X=", 0) == 0) wx = val("X=");
    if (line.rfind("Y=", 0) == 0) wy = val("Y=");
    if (line.rfind("WIDTH=", 0) == 0) ww = val("WIDTH=");
    if (line.rfind("HEIGHT=", 0) == 0) wh = val("HEIGHT=");
  }
  ASSERT_GT(ww, 0);
  double scale = std::min(ww / 640.0, wh / 1136.0);
  double ox = (ww - 640 * scale) / 2, oy = (wh - 1136 * scale) / 2;
  auto toRoot = [&](double x, double y) {
    // World units through the main camera (half-height 10, centred at the origin) to window pixels.
    double sx = (x / (2 * 10 * 640.0 / 1136.0) + 0.5) * 640, sy = (y / 20 + 0.5) * 1136;
    return std::make_pair(static_cast<int>(wx + ox + sx * scale), static_cast<int>(wy + oy + (1136 - sy) * scale));
  };

  // The level's own hint is the bridge: drag along its first stroke.
  std::string hint = ReadFile(std::string(IB_SOURCE_DIR) + "/assets/Prompt/level0.txt");
  std::vector<std::pair<double, double>> pts;
  std::istringstream fields(hint.substr(0, hint.find('@')));
  std::string f;
  std::getline(fields, f, '#');  // the first field is not a point
  while (std::getline(fields, f, '#'))
    if (size_t c = f.find(','); c != std::string::npos)
      pts.push_back({std::stod(f.substr(0, c)), std::stod(f.substr(c + 1))});
  ASSERT_GE(pts.size(), 2u);
  auto [x0, y0] = toRoot(pts.front().first, pts.front().second);
  std::string drag = xdo + "mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1";
  ASSERT_EQ(std::system(drag.c_str()), 0);
  for (auto& p : pts) {
    auto [x, y] = toRoot(p.first, p.second);
    EXPECT_EQ(std::system((xdo + "mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_EQ(std::system((xdo + "mouseup 1").c_str()), 0);

  // The drag is touch 0 and the mouse; the bridge carries the boy to the girl.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("stage WIN level 0") != std::string::npos; }, 40))
      << ReadFile(log);
  std::string text = ReadFile(log);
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
  auto click = [&](double gx, double gy) {
    int x = static_cast<int>(wx + ox + gx * scale), y = static_cast<int>(wy + oy + gy * scale);
    return std::system((xdo + "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
  };
  auto count = [&](const std::string& what) {
    std::string t = ReadFile(log);
    int n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return count("CheckVideaLoaded") > 0; }, 10)) << ReadFile(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(click(320 + 85, 568 + 236), 0);  // winview/panel/btnOK
  EXPECT_TRUE(WaitFor([&] { return count("stage ENTER level 1 ") > 0; }, 10)) << ReadFile(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_EQ(click(148, 56), 0);  // HUD/btnRetry1
  EXPECT_TRUE(WaitFor([&] { return count("stage RETRY level 1 ") == 1 && count("stage ENTER level 1 ") == 2; }, 10))
      << ReadFile(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the cover fades out

  // Closing the window ends the game normally, and it saves the frame it showed.
  EXPECT_EQ(game.Stop(SIGTERM), 0) << ReadFile(dir / "game.txt");
  EXPECT_NE(ReadFile(dir / "game.txt").find("running in its window"), std::string::npos) << "the game says it started";
  auto shot = ib::LoadPng((dir / "shot.png").string());
  ASSERT_TRUE(shot) << ReadFile(dir / "game.txt");
  EXPECT_EQ(shot->width, 640);
  EXPECT_EQ(shot->height, 1136);
  // A drawn scene, not a blank surface: sky at the top, ground at the bottom.
  ib::Color sky = shot->GetPixel(320, 800), ground = shot->GetPixel(40, 40);
  EXPECT_GT(std::abs(sky.r - ground.r) + std::abs(sky.g - ground.g) + std::abs(sky.b - ground.b), 0.05f);
  xvfb.Stop(SIGTERM);
}

}  // namespace
