// The screen: headless frames and screenshots, headless without a display and
// an error where the display cannot be reached, and a window (SDL's dummy
// driver) turning SDL events into input.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "RenderFixture.h"
#include "common/TempDir.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/render/DisplaySystem.h"

namespace ib::test {
namespace {

// Sets (nullptr: removes) an environment variable for one scope.
class Env {
 public:
  // The name is kept as a bare pointer, so it must outlive the object; the tests pass string
  // literals. The old value is copied into a string, because a later setenv or unsetenv may
  // invalidate the pointer that getenv returned.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Objects in one scope are destroyed in reverse order, so each puts back exactly what it found,
  // even if two name the same variable.
  ~Env() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was set but empty from one that was not set at all: old_ is empty in
  // both cases, and only the second must be removed again.
  bool had_ = false;
};

class DisplayTest : public ::testing::Test {
 protected:
  // The screen size is reached through static calls and would carry over into the next test, so
  // whatever size a test opened with is put back to 640 x 1136 here.
  void TearDown() override { Screen::SetSize(640, 1136); }
  Engine engine;
};

TEST_F(DisplayTest, HeadlessScreenshotIsTheSceneAsAPng) {
  ASSERT_TRUE(Display::Open(true, 320, 240));
  EXPECT_TRUE(Display::headless());
  EXPECT_EQ(Screen::width(), 320);
  auto* cam = GameObject::Create("cam")->AddComponent<Camera>();
  cam->backgroundColor = {0, 0, 1, 1};
  // Running frames before any screenshot lets the next check show that frames alone draw nothing
  // in headless mode; the counter has to be read before SaveScreenshot.
  engine.RunFrames(3);
  EXPECT_EQ(engine.GetSystem<RenderSystem>()->framesDrawn(), 0) << "headless frames are drawn on request";
  TempDir tmp("ib-display");
  std::string path = tmp / "shot.png";
  ASSERT_TRUE(Display::SaveScreenshot(path));
  std::string png = ReadFile(path);
  // A PNG holds 8 bytes of signature, 8 of chunk length and type, then 4 each for width and
  // height, so anything up to 24 bytes has no room for an image.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto img = DecodePng(png);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 320);
  EXPECT_EQ(img->height, 240);
  // Nothing but the camera is in the scene, so an arbitrary pixel must show its background colour.
  EXPECT_TRUE(Near(img->GetPixel(10, 10), {0, 0, 1, 1}));
  // Capturing starts after the successful screenshot, so the error found below can only come from
  // the failing path.
  LogCapture log;
  EXPECT_FALSE(Display::SaveScreenshot("/nonexistent-dir/x.png"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "/nonexistent-dir/x.png"));
}

TEST_F(DisplayTest, NoDisplayRunsHeadlessButOneThatCannotBeReachedIsAnError) {
  // A null display or driver removes that variable, which leaves the choice to SDL. The first case
  // has no display and still opens, with a warning; the other two name a display that cannot be
  // reached and must fail with an error.
  struct Case {
    const char *display, *driver;
    bool opens;
    LogLevel level;
    const char* said;
  } cases[] = {
      {nullptr, "no-such-driver", true, LogLevel::Warning, "no display found"},
      // Nothing listens on :65000; SDL's reason is passed on, also where SDL would settle for drawing nowhere.
      {":65000", "x11", false, LogLevel::Error, "cannot open a window on display ':65000': x11 not available"},
      {":65000", nullptr, false, LogLevel::Error, "cannot open a window on display ':65000': x11 not available"},
  };
  // Removed for all cases, so that a Wayland session on the machine running the test cannot stand
  // in for the missing X display.
  Env wayland("WAYLAND_DISPLAY", nullptr);
  for (const Case& c : cases) {
    // Declared inside the loop so that both variables are restored before the next case sets its
    // own.
    Env display("DISPLAY", c.display), driver("SDL_VIDEODRIVER", c.driver);
    LogCapture log;
    EXPECT_EQ(Display::Open(false), c.opens) << c.said;
    // Holds for the failed cases too: a refused window leaves the display reporting headless.
    EXPECT_TRUE(Display::headless());
    EXPECT_TRUE(log.Has(c.level, c.said)) << log.Text();
    // Running without a display must still give a picture on request, not just a successful
    // return.
    if (c.opens) {
      EXPECT_FALSE(Display::Screenshot().empty());
    }
  }
  // Zero width is refused even in headless mode, where no window is involved.
  EXPECT_FALSE(Display::Open(true, 0, 100)) << "a screen needs a size";
}

// The picture keeps its shape at the largest scale that fits, and the spare room is split evenly.
// For 1280 x 1136 the height limits the scale to 1, so (1280 - 640) / 2 = 320 is left on each
// side; 320 x 568 is exactly half size and has no bars. An output without width gives an empty
// rectangle instead of a division by zero.
TEST(LetterboxTest, GameScreenFitsAndCentres) {
  struct Case {
    int ow, oh;
    Rect want;
  } cases[] = {
      {640, 1136, {0, 0, 640, 1136}},   {1280, 1136, {320, 0, 640, 1136}},  // wide window: bars left and right
      {640, 2272, {0, 568, 640, 1136}},                                     // tall window: bars top and bottom
      {320, 568, {0, 0, 320, 568}},     {0, 100, {}},
  };
  for (auto& c : cases) EXPECT_EQ(render::LetterboxRect(c.ow, c.oh, 640, 1136), c.want) << c.ow << " x " << c.oh;
}

// A window opens at the game screen's size, or scaled down to fit the desktop with the same shape.
TEST_F(DisplayTest, AWindowLargerThanTheDesktopOpensScaledDownKeepingItsAspect) {
  Env driver{"SDL_VIDEODRIVER", "dummy"};
  DisplayOptions o;
  // Has to exceed 85% of the desktop in at least one direction, otherwise no scaling is needed and
  // the check for the largest fit fails.
  o.width = 1536, o.height = 2048;
  o.vsync = false;
  ASSERT_TRUE(Display::Open(o));
  // Open can return true and still have fallen back to headless, so success alone does not prove
  // there is a window.
  if (Display::headless()) GTEST_SKIP() << "SDL's dummy video driver is not available";
  EXPECT_EQ(Screen::width(), 1536);
  SDL_DisplayMode dm;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &dm), 0) << SDL_GetError();
  int w = 0, h = 0;
  SDL_GetWindowSize(engine.GetSystem<render::DisplaySystem>()->window(), &w, &h);
  // The window may take up to 85% of the desktop on each side, with one pixel allowed for
  // rounding. On a 1024 x 768 desktop, for example, the limits are 870 and 652; the height
  // decides, and the width follows as 652 * 3 / 4 = 489.
  EXPECT_LE(w, dm.w * 85 / 100 + 1);
  EXPECT_LE(h, dm.h * 85 / 100 + 1);
  // Only one side has to reach its limit, as the fixed aspect then determines the other.
  EXPECT_TRUE(w >= dm.w * 85 / 100 - 1 || h >= dm.h * 85 / 100 - 1) << "as large as fits: " << w << " x " << h;
  EXPECT_NEAR(static_cast<double>(w) / h, 1536.0 / 2048, 0.01) << w << " x " << h;
  // Closed while the dummy driver is still set in the environment; the fixture's engine outlives
  // this scope.
  Display::Close();
}

// Opens a real SDL window on the dummy driver for each test. Tests push events into SDL's queue
// and then run a frame, which reads them and updates Input, so nothing shows in Input until
// engine.Frame is called.
class WindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayOptions o;
    o.windowWidth = 640;  // twice as wide as the half-size game screen: bars of 160 on each side
    o.windowHeight = 568;
    o.vsync = false;
    ASSERT_TRUE(Display::Open(o));
    if (Display::headless()) GTEST_SKIP() << "SDL's dummy video driver is not available";
  }
  // SDL copies the event into its queue, so a local one is enough. A result of 0 means filtered
  // and a negative one an error. The assertion leaves only this helper, not the test that called
  // it.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Motion and button events use different members of SDL's event union, so the coordinates go
  // where the type says. Zeroing the event leaves its mouse id at 0, which marks it as a real
  // mouse and not one that SDL makes up from a touch.
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x, e.button.y = y;
    }
    Push(e);
  }
  // Set when the fixture is constructed, before SetUp opens the display, and kept until the test
  // object is destroyed.
  Env driver_{"SDL_VIDEODRIVER", "dummy"};
};

TEST_F(WindowTest, MouseIsFingerZeroAndTheMouseInGamePixels) {
  // Window (260, 518) is 100 right of the bar and 50 above the bottom: game (200, 100).
  Mouse(SDL_MOUSEBUTTONDOWN, 260, 518);
  engine.Frame(1.0 / 60);
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_NEAR(t.position.x, 200, 0.01f);
  EXPECT_NEAR(t.position.y, 100, 0.01f);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_NEAR(Input::mousePosition().x, 200, 0.01f);
  // Window (310, 468) maps to game ((310 - 160) * 2, (568 - 468) * 2) = (300, 200).
  Mouse(SDL_MOUSEMOTION, 310, 468);
  engine.Frame(1.0 / 60);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 300, 0.01f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 200, 0.01f);
  Mouse(SDL_MOUSEBUTTONUP, 310, 468);
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // A released touch stays listed for one frame as Ended, so the game can react to it, and is gone
  // in the frame after.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_GT(engine.GetSystem<RenderSystem>()->framesDrawn(), 0) << "a window draws every frame";
}

// A press that starts in a bar stays hidden until a drag crosses the picture's edge, and then
// begins at the crossing point, not at the first mouse position inside. The slanted drag goes from
// (580, 268) to (380, 368) and meets x = 480 halfway, at y = 318, which gives game (640, 500).
TEST_F(WindowTest, PressesInTheBarsAreNotTheGamesUntilTheyEnterThePicture) {
  // The bars are window x 0..160 and 480..640; game x = (window x - 160) * 2, y = (568 - window y) * 2.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> path;  // down at the first point, moves, up at the last
    bool touched;
    Vector2 began;
  } cases[] = {
      {"a click in the left bar", {{80, 300}, {80, 300}}, false, {}},
      {"a drag along the right bar", {{600, 300}, {560, 200}, {520, 100}}, false, {}},
      {"a drag from the left bar into the picture", {{60, 300}, {260, 300}}, true, {0, 536}},
      {"a slanted drag in from the right bar", {{580, 268}, {380, 368}}, true, {640, 500}},
      {"a press inside", {{200, 300}, {210, 300}}, true, {80, 536}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bool touched = false, mouseDown = false;
    Vector2 began;
    // Collects over all frames of a case, since Began and the button press each show in a single
    // frame only.
    auto frame = [&] {
      engine.Frame(1.0 / 60);
      for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.phase == TouchPhase::Began) touched = true, began = t.position;
      }
      mouseDown = mouseDown || Input::GetMouseButtonDown(0);
    };
    Mouse(SDL_MOUSEBUTTONDOWN, k.path.front().first, k.path.front().second);
    frame();
    // Starts at 1 because the first point was already used for the press; the last point is both
    // moved to and released at.
    for (size_t i = 1; i < k.path.size(); ++i) {
      Mouse(SDL_MOUSEMOTION, k.path[i].first, k.path[i].second);
      frame();
    }
    Mouse(SDL_MOUSEBUTTONUP, k.path.back().first, k.path.back().second);
    frame();
    // The second frame lets the ended touch drop out, so the next case starts without one.
    frame();
    EXPECT_EQ(touched, k.touched);
    // The mouse button must follow the same rule as the touch, or a game reading both would see a
    // click in the bars.
    EXPECT_EQ(mouseDown, k.touched);
    if (k.touched) {
      EXPECT_NEAR(began.x, k.began.x, 0.5f);
      EXPECT_NEAR(began.y, k.began.y, 0.5f);
    }
  }
}

// The precise values carry a touchpad's fractions, which the whole-number fields lose. A flipped
// direction negates the scroll, and Shift turns vertical scroll into x with the sign reversed:
// down by 2 becomes 2 to the right. Wheel events that SDL derives from touches are dropped.
TEST_F(WindowTest, TheWheelIsTheFramesScrollInNotchesWithShiftTurningItSideways) {
  struct Case {
    const char* what;
    int x, y;
    float preciseX, preciseY;
    Uint32 direction;
    SDL_Keycode shift;  // pressed before the wheel and released after it, in the same frame
    Uint32 which;
    Vector2 want;
  } cases[] = {
      {"a notch down", 0, -1, 0, -1, SDL_MOUSEWHEEL_NORMAL, SDLK_UNKNOWN, 0, {0, -1}},
      {"a tilt to the right", 1, 0, 1, 0, SDL_MOUSEWHEEL_NORMAL, SDLK_UNKNOWN, 0, {1, 0}},
      {"a touchpad's fraction", 0, 0, 0.25f, 0.5f, SDL_MOUSEWHEEL_NORMAL, SDLK_UNKNOWN, 0, {0.25f, 0.5f}},
      {"natural scrolling flips it back", 0, 1, 0, 1, SDL_MOUSEWHEEL_FLIPPED, SDLK_UNKNOWN, 0, {0, -1}},
      {"Shift and down is to the right", 0, -2, 0, -2, SDL_MOUSEWHEEL_NORMAL, SDLK_LSHIFT, 0, {2, 0}},
      {"Shift leaves a sideways wheel alone", 1, 0, 1, 0, SDL_MOUSEWHEEL_NORMAL, SDLK_RSHIFT, 0, {1, 0}},
      {"a touch screen's own", 0, -1, 0, -1, SDL_MOUSEWHEEL_NORMAL, SDLK_UNKNOWN, SDL_TOUCH_MOUSEID, {0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SDL_Event key{};
    key.key.keysym.sym = k.shift;
    if (k.shift != SDLK_UNKNOWN) {
      key.type = SDL_KEYDOWN;
      Push(key);
    }
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.which = k.which;
    w.wheel.x = k.x, w.wheel.y = k.y;
    w.wheel.preciseX = k.preciseX, w.wheel.preciseY = k.preciseY;
    w.wheel.direction = k.direction;
    Push(w);
    Push(w);  // two in a frame add up
    // Shift is already up again when the frame ends, so the scroll is right only if keys and wheel
    // are handled in queue order, not by the key state at the end.
    if (k.shift != SDLK_UNKNOWN) {
      key.type = SDL_KEYUP;
      Push(key);
    }
    engine.Frame(1.0 / 60);
    // Exact comparison works because every value here, fractions included, has an exact binary
    // form. The Shift case expects 2 * 2 = 4.
    EXPECT_EQ(Input::mouseScrollDelta().x, 2 * k.want.x);
    EXPECT_EQ(Input::mouseScrollDelta().y, 2 * k.want.y);
    EXPECT_EQ(Input::touchCount(), 0);
    // Scroll belongs to one frame; without new events it must fall back to zero.
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2{});
  }
}

TEST_F(WindowTest, TouchesGetFreeIdsKeysTextFocusAndClose) {
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  // SDL's finger ids are arbitrary numbers; the game is given the lowest free one, here 0.
  f.tfinger.fingerId = 77;
  // SDL gives finger positions as fractions of the window, so this is window (320, 284) and game
  // (320, 568).
  f.tfinger.x = 0.5f, f.tfinger.y = 0.5f;  // the window's centre is the game screen's centre
  Push(f);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_ESCAPE;
  Push(k);
  SDL_Event txt{};
  txt.type = SDL_TEXTINPUT;
  // The text field is a fixed array inside the event, so the copy is bounded by its size.
  std::snprintf(txt.text.text, sizeof(txt.text.text), "%s", "é");
  Push(txt);
  engine.Frame(1.0 / 60);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 320, 0.5f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 568, 0.5f);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_EQ(Input::inputString(), "é");
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(w);
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(engine.focused());
  SDL_Event q{};
  q.type = SDL_QUIT;
  Push(q);
  // Closing only raises a request: the frame still completes and the test reads the flag
  // afterwards.
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(engine.quitRequested());
}

TEST(ExecutableTest, HeadlessRunWritesAScreenshotOtherToolsRead) {
  std::string exe = std::string(IB_BINARY_DIR) + "/app/inkbridge";
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "the game executable is not built";
  TempDir tmp("ib-exe-shot");
  const std::string& dir = tmp.path();
  std::string shot = dir + "/x.png";
  // Output and errors go to a file in the temporary directory, so a failed run can show what it
  // said.
  std::string cmd =
      exe + " --headless --frames 5 --data-dir " + dir + " --screenshot " + shot + " > " + dir + "/out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir + "/out.txt");
  // Read back by Python's own PNG reading: signature, header chunk and size.
  std::string check =
      "python3 -c \"import struct,sys,zlib; d=open(sys.argv[1],'rb').read(); "
      "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'; assert d[12:16]==b'IHDR'; "
      "w,h=struct.unpack('>II',d[16:24]); assert (w,h)==(640,1136),(w,h); "
      "assert zlib.crc32(d[12:29])==struct.unpack('>I',d[29:33])[0]\" " +
      shot;
  // A failed assert makes Python exit with a non-zero status, so this one result covers every
  // check. The checksum runs over bytes 12 to 28, the chunk's type and its 13 data bytes, and is
  // stored right after them.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(ExecutableTest, TheResolutionFlagSizesTheScreenAndRefusesBadValues) {
  std::string exe = std::string(IB_BINARY_DIR) + "/app/inkbridge";
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "the game executable is not built";
  TempDir tmp("ib-exe-resolution");
  const std::string& dir = tmp.path();
  std::string shot = dir + "/x.png";
  std::string cmd = exe + " --headless --frames 2 --resolution 1080x2340 --data-dir " + dir + " --screenshot " + shot +
                    " > " + dir + "/out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir + "/out.txt");
  std::string png = ReadFile(shot);
  ASSERT_GE(png.size(), 24u);
  // PNG stores numbers with the high byte first: 2340 is 0, 0, 9, 36, as 9 * 256 + 36. The cast to
  // an unsigned byte keeps values from 128 up from being sign-extended.
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
    return v;
  };
  EXPECT_EQ(be32(16), 1080u);
  EXPECT_EQ(be32(20), 2340u);

  // Covers missing parts, trailing text, signs, exponents and spaces; 63 and 4097 lie just outside
  // the allowed range.
  for (const char* bad : {"1080", "1080x", "x2340", "0x100", "63x2340", "1080x4097", "-5x100", "1080x2340x1", "1e3x900",
                          "1080 x2340", ""}) {
    // The quotes pass the value with a space, and the empty one, as a single argument.
    std::string run =
        exe + " --headless --frames 1 --data-dir " + dir + " --resolution '" + bad + "' > " + dir + "/out.txt 2>&1";
    // system returns a wait status, not the exit code, so it is unpacked below; a crash must not
    // count as a refusal.
    int status = std::system(run.c_str());
    std::string out = ReadFile(dir + "/out.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "'" << bad << "': " << out;
    EXPECT_NE(out.find("--resolution needs WIDTHxHEIGHT in pixels, 64 to 4096 each"), std::string::npos) << out;
  }
}

TEST(ExecutableTest, AWindowThatCannotOpenEndsTheGameAndSaysWhy) {
  std::string exe = std::string(IB_BINARY_DIR) + "/app/inkbridge";
  if (access(exe.c_str(), X_OK) != 0) GTEST_SKIP() << "the game executable is not built";
  TempDir tmp("ib-exe-nowindow");
  const std::string& dir = tmp.path();
  // The variables are set for the child process only, so this test needs no Env.
  std::string cmd = "env -u WAYLAND_DISPLAY DISPLAY=:65000 SDL_VIDEODRIVER=x11 " + exe + " --frames 5 --data-dir " +
                    dir + " > " + dir + "/out.txt 2>&1";
  int status = std::system(cmd.c_str());
  std::string out = ReadFile(dir + "/out.txt");
  // Status 1 is a failed start, distinct from the 2 given for a bad command line.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  EXPECT_NE(out.find("cannot open a window on display ':65000': x11 not available"), std::string::npos) << out;
  EXPECT_EQ(out.find("running"), std::string::npos) << "nothing runs unseen: " << out;
}

}  // namespace
}  // namespace ib::test
