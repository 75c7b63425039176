// The game's entry point: reads the command line, sets up the engine and
// runs the frame loop in a window or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/GameApp.h"
#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"

namespace {

const char* kUsage =
    "usage: inkbridge [options]\n"
    "  --headless            run without a window (fixed 1/60 s frames)\n"
    "  --frames N            stop after N frames\n"
    "  --input SCRIPT        feed touches from a script (headless)\n"
    "  --screenshot FILE     write the last frame as a PNG\n"
    "  --resolution WxH      the game screen in pixels (default 640x1136; 64 to 4096 each)\n"
    "  --data-dir DIR        keep player data in DIR\n"
    "  --scene PREFAB        run this prefab as the scene\n"
    "  --play CHAP LEVEL     enter a level directly\n"
    "  --solve               with --play: draw the level's hint and report the outcome\n"
    "  --set KEY=VALUE       override a setting\n"
    "  --version             print the version\n";

// The value -1 stands for "not given" in frames, playChapter and playLevel. ParseInt refuses
// negative numbers, so a command line can't produce it by accident, and main relies on that when
// it tests playChapter < 0.
struct Options {
  bool headless = false;
  int frames = -1;
  std::string input, screenshot, dataDir, scene;
  int playChapter = -1, playLevel = -1;
  bool solve = false;
  std::vector<std::string> sets;
  int width = 640, height = 1136;
};

// The whole string must be one decimal number. strtol leaves `end` at the first character it could
// not read, so "12a" fails on 'a', and the empty string is caught by the test on *s. The upper
// bound keeps the cast to int in range and also refuses the LONG_MAX that strtol returns on
// overflow. `out` is written only on success.
bool ParseInt(const char* s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < 0 || v > 100000000) return false;
  out = static_cast<int>(v);
  return true;
}

// "WxH" with both sides in pixels; the window and the off-screen surface use it alike.
bool ParseResolution(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  // ParseInt alone would let a leading space or plus sign through, so the characters are checked
  // first. "x640" fails on x == 0 and "640x" on x + 1 >= size. "64x64x64" passes here, but
  // ParseInt then stops at the 'x' in "64x64".
  if (x == std::string::npos || s.find_first_not_of("0123456789x") != std::string::npos || x == 0 || x + 1 >= s.size())
    return false;
  int pw = 0, ph = 0;
  if (!ParseInt(s.substr(0, x).c_str(), pw) || !ParseInt(s.substr(x + 1).c_str(), ph)) return false;
  if (pw < 64 || ph < 64 || pw > 4096 || ph > 4096) return false;
  // Written only once both sides have passed, so a refused value leaves the caller's size as it
  // was.
  w = pw, h = ph;
  return true;
}

// Returns -1 to go on, else the exit code.
int Parse(int argc, char** argv, Options& o) {
  // Options are handled left to right and the first problem ends the run. A repeated option
  // overwrites its earlier value, except --set, which collects them in order.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Checks that n more arguments follow the option at i. With "--play 2" at the end, argc is 3,
    // i is 1 and n is 2, so 3 >= 3 reports the missing value. It only counts: a following option
    // would be taken as the value.
    auto need = [&](int n) {
      if (i + n >= argc) {
        std::fprintf(stderr, "inkbridge: %s needs %d value(s)\n%s", a.c_str(), n, kUsage);
        return false;
      }
      return true;
    };
    if (a == "--version") {
      std::printf("inkbridge %s\n", IB_VERSION);
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--solve") {
      o.solve = true;
    } else if (a == "--frames") {
      if (!need(1)) return 2;
      if (!ParseInt(argv[++i], o.frames)) {
        std::fprintf(stderr, "inkbridge: --frames needs a number\n%s", kUsage);
        return 2;
      }
    } else if (a == "--input" || a == "--screenshot" || a == "--data-dir" || a == "--scene" || a == "--set") {
      if (!need(1)) return 2;
      std::string v = argv[++i];
      if (a == "--input") o.input = v;
      if (a == "--screenshot") o.screenshot = v;
      if (a == "--data-dir") o.dataDir = v;
      if (a == "--scene") o.scene = v;
      if (a == "--set") o.sets.push_back(v);
    } else if (a == "--resolution") {
      if (!need(1)) return 2;
      // The index moves before the message is built, so argv[i] there is the refused value and not
      // the option's name.
      if (!ParseResolution(argv[++i], o.width, o.height)) {
        std::fprintf(stderr, "inkbridge: --resolution needs WIDTHxHEIGHT in pixels, 64 to 4096 each (got '%s')\n%s",
                     argv[i], kUsage);
        return 2;
      }
    } else if (a == "--play") {
      if (!need(2)) return 2;
      if (!ParseInt(argv[i + 1], o.playChapter) || !ParseInt(argv[i + 2], o.playLevel)) {
        std::fprintf(stderr, "inkbridge: --play needs a chapter and a level number\n%s", kUsage);
        return 2;
      }
      // Both numbers were read by offset, so the index steps over them here and the loop's own ++i
      // goes on to the next option.
      i += 2;
    } else {
      std::fprintf(stderr, "inkbridge: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // An exit code of 0 also ends the program here, as --version and --help do; only -1 falls
  // through.
  if (int rc = Parse(argc, argv, o); rc >= 0) return rc;

  // Tested after the whole command line is read, so that --solve and --play may come in either
  // order.
  if (o.solve && o.playChapter < 0) {
    std::fprintf(stderr, "inkbridge: --solve needs --play CHAP LEVEL\n%s", kUsage);
    return 2;
  }

  // Declared before `app`, which is constructed with it, so it is destroyed after `app`.
  ib::Engine engine;
  // A window unless asked otherwise: headless without a display, an error where one is set but unusable.
  if (!ib::Display::Open(o.headless, o.width, o.height)) {
    if (!o.headless) std::fprintf(stderr, "inkbridge: the game needs a window here; --headless runs it without one\n");
    return 1;
  }
  ib::GameOptions game;
  // Asks the display what it opened instead of copying o.headless, since the run can turn out
  // headless without the flag.
  game.headless = ib::Display::headless();
  game.frames = o.frames;
  game.input = o.input;
  game.dataDir = o.dataDir;
  // Without --scene the default held by GameOptions stays in force.
  if (!o.scene.empty()) game.scene = o.scene;
  game.assetsDir = IB_ASSETS_DIR;
  game.playChapter = o.playChapter;
  game.playLevel = o.playLevel;
  game.solve = o.solve;
  game.sets = o.sets;
  ib::GameApp app(engine);
  if (!app.Boot(game)) return 1;
  if (!game.headless) {
    std::printf("Inkbridge is running in its window: draw with the left mouse button; close the window to quit.\n");
    // Output to a pipe or file is buffered in blocks, so without the flush the line would not show
    // while the game runs.
    std::fflush(stdout);
  }
  int rc = app.Run();
  // Saved after the frame loop has ended, so it shows the last frame. A failed save replaces the
  // loop's exit code with 1.
  if (!o.screenshot.empty() && !ib::Display::SaveScreenshot(o.screenshot)) return 1;
  return rc;
}
