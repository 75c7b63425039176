#pragma once
// The real game binary in a window on a virtual display (Xvfb), driven with
// real mouse and keyboard input through xdotool, and watched through its log.
//
//   WindowGame g;
//   if (!g.Usable()) GTEST_SKIP() << ...;
//   ASSERT_TRUE(g.Start(dataDir, {"--set", "traceInput=1"})) << g.why;
//   g.Click(g.WorldToScreen(1, 2));
//   EXPECT_TRUE(g.WaitForLog("stage WIN level 0", 40));
//
// Screen points are game pixels of the 640 x 1136 screen with (0, 0) at the
// bottom left, as the screens and the UI test driver use them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Math.h"

extern char** environ;

namespace ib::test {

namespace window {

inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// `passFd`, when given, becomes the child's descriptor 3.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const std::string& log, int passFd = -1) {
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

// A line from `fd`, waiting at most `seconds` for it; empty when none came.
inline std::string ReadLine(int fd, double seconds) {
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

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Kills the process on every way out of the test.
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

/// The first stroke of a level's hint record (assets/Prompt/NAME.txt) in world units.
inline std::vector<Vector2> HintStroke(const std::string& name) {
  std::string hint = ReadFile(std::string(IB_SOURCE_DIR) + "/assets/Prompt/" + name + ".txt");
  std::vector<Vector2> pts;
  std::istringstream fields(hint.substr(0, hint.find('@')));
  std::string f;
  std::getline(fields, f, '#');  // the first field is not a point
  while (std::getline(fields, f, '#'))
    if (size_t c = f.find(','); c != std::string::npos)
      pts.push_back({std::stof(f.substr(0, c)), std::stof(f.substr(c + 1))});
  return pts;
}

}  // namespace window

class WindowGame {
 public:
  static constexpr int kGameW = 640, kGameH = 1136;

  /// Xvfb and xdotool are there.
  static bool Usable() { return window::OnPath("Xvfb") && window::OnPath("xdotool"); }

  /// Starts Xvfb on a display of its own choosing and the game in it, keeping
  /// the player's data in `dataDir` (its log is dataDir/inkbridge.log), and
  /// waits for the window. False with `why` when either does not come up.
  bool Start(const std::filesystem::path& dataDir, const std::vector<std::string>& gameArgs) {
    dir_ = dataDir;
    log_ = dataDir / "inkbridge.log";
    // Xvfb names its display once it takes clients: a socket file alone may be
    // another run's server, or one not listening yet, and the game would find no window.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return Fail("no pipe");
    xvfb.pid = window::Spawn({window::Capture("command -v Xvfb | tr -d '\\n'"), "-displayfd", "3", "-screen", "0",
                              "720x1280x24", "-nolisten", "tcp"},
                             {}, (dir_ / "xvfb.txt").string(), ready[1]);
    ::close(ready[1]);
    std::string displayNo = xvfb.pid > 0 ? window::ReadLine(ready[0], 20) : "";
    ::close(ready[0]);
    if (displayNo.empty()) return Fail("Xvfb did not start: " + window::ReadFile(dir_ / "xvfb.txt"));
    display_ = ":" + displayNo;
    xdo_ = "DISPLAY=" + display_ + " xdotool ";

    std::vector<std::string> args{std::string(IB_BINARY_DIR) + "/app/inkbridge", "--data-dir", dir_.string()};
    args.insert(args.end(), gameArgs.begin(), gameArgs.end());
    game.pid = window::Spawn(args, {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, output().string());
    if (game.pid <= 0) return Fail("the game did not start");
    // Where the game screen sits in the window: scaled to fit, letterboxed. A
    // window found may still be replaced while the game sets up its renderer,
    // so the search goes on until one answers with its geometry.
    std::string win;
    int ww = 0, wh = 0;
    if (!window::WaitFor(
            [&] {
              win = window::Capture(xdo_ + "search --name Inkbridge 2>/dev/null | head -1 | tr -d '\\n'");
              if (win.empty()) return false;
              ww = wh = 0;
              std::istringstream geo(window::Capture(xdo_ + "getwindowgeometry --shell " + win + " 2>/dev/null"));
              for (std::string line; std::getline(geo, line);) {
                auto val = [&](const char* k) { return std::stoi(line.substr(std::string(k).size())); };
                if (line.rfind("X=", 0) == 0) wx_ = val("X=");
                if (line.rfind("Y=", 0) == 0) wy_ = val("Y=");
                if (line.rfind("WIDTH=", 0) == 0) ww = val("WIDTH=");
                if (line.rfind("HEIGHT=", 0) == 0) wh = val("HEIGHT=");
              }
              return ww > 0 && wh > 0;
            },
            20))
      return Fail(win.empty() ? "no game window: " + window::ReadFile(output()) : "no window geometry");
    scale_ = std::min(ww / double(kGameW), wh / double(kGameH));
    ox_ = (ww - kGameW * scale_) / 2, oy_ = (wh - kGameH * scale_) / 2;
    return true;
  }

  /// The game's stdout and stderr.
  std::filesystem::path output() const { return dir_ / "game.txt"; }
  std::string Log() const { return window::ReadFile(log_); }
  int Count(const std::string& what) const {
    std::string t = Log();
    int n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  }
  /// Waits until the log holds `what` at least `times` times.
  bool WaitForLog(const std::string& what, double seconds, int times = 1) const {
    return window::WaitFor([&] { return Count(what) >= times; }, seconds);
  }

  /// World units through the main camera (half-height 10, centred at the origin) to the screen.
  static Vector2 WorldToScreen(float x, float y) {
    return {(x / (2 * 10 * float(kGameW) / float(kGameH)) + 0.5f) * kGameW, (y / 20 + 0.5f) * kGameH};
  }
  /// A screen point as a pixel of the root window.
  std::pair<int, int> Root(Vector2 screen) const {
    return {static_cast<int>(wx_ + ox_ + screen.x * scale_),
            static_cast<int>(wy_ + oy_ + (kGameH - screen.y) * scale_)};
  }

  /// Runs xdotool with these commands; true when it succeeded.
  bool Xdo(const std::string& commands) const { return std::system((xdo_ + commands).c_str()) == 0; }
  std::string MoveTo(Vector2 screen) const {
    auto [x, y] = Root(screen);
    return "mousemove " + std::to_string(x) + " " + std::to_string(y) + " ";
  }
  bool Click(Vector2 screen) const { return Xdo(MoveTo(screen) + "click 1"); }
  /// Presses at the first point, moves through the others `stepMs` apart, releases at the last.
  bool Drag(const std::vector<Vector2>& path, int stepMs = 40) const {
    if (path.empty() || !Xdo(MoveTo(path.front()) + "mousedown 1")) return false;
    bool ok = true;
    for (const Vector2& p : path) {
      ok = Xdo(MoveTo(p)) && ok;
      window::Sleep(stepMs);
    }
    return Xdo("mouseup 1") && ok;
  }
  /// Turns the wheel `notches` times with the mouse at `screen`: X buttons 4 up, 5 down, 6 left, 7 right;
  /// `keys` (such as "shift") are held meanwhile.
  bool Wheel(Vector2 screen, int button, int notches = 1, const std::string& keys = "") const {
    std::string hold = keys.empty() ? "" : "keydown " + keys + " ";
    std::string release = keys.empty() ? "" : " keyup " + keys;
    return Xdo(MoveTo(screen) + hold + "click --repeat " + std::to_string(notches) + " --delay 30 " +
               std::to_string(button) + release);
  }

  window::Child xvfb, game;
  std::string why;

 private:
  bool Fail(const std::string& what) {
    why = what;
    return false;
  }
  std::filesystem::path dir_, log_;
  std::string display_, xdo_;
  int wx_ = 0, wy_ = 0;
  double scale_ = 1, ox_ = 0, oy_ = 0;
};

}  // namespace ib::test
