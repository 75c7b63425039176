/*
 * Shows the game in an SDL window and feeds the window's events back to the game as input. The
 * static Display functions look up the DisplaySystem of the current engine and set it up, while
 * the engine drives it through OnInput and OnRender. OnInput drains SDL's queue into Handle, which
 * converts positions with WindowToGame; OnRender uploads the render system's frame and draws it
 * letterboxed. Both directions take their rectangle from Viewport, so a press lands on the pixel
 * it appears to touch. Without a window both hooks return at once, which is how a headless run
 * works.
 */
#include "platform/Display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "DisplaySystem.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace ib {
namespace render {
namespace {

// Letters and digits are mapped by their distance from the first one, so SDLK_c becomes Key::A +
// 2. This relies on Key keeping its letters and its digits consecutive and in order. Keys not
// listed become Key::None, which Handle drops.
Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;  // the phone's back button
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_DELETE:
      return Key::Delete;
    default:
      return Key::None;
  }
}

// Keys that repeat while held (text editing); other repeats are not new presses.
bool Repeats(Key k) {
  return k == Key::Backspace || k == Key::Delete || k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down;
}

// SDL numbers the middle button before the right one, while the game's input uses 0 left, 1 right,
// 2 middle. Extra buttons give -1 and are ignored by Handle.
int MouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// The smaller of the two scales wins, so the whole game screen fits and bars fill the rest. A 500
// x 1000 game in a 1000 x 1000 output gets scale min(2, 1) = 1 and sits at x = 250, y = 0. A size
// of zero or less gives an empty rectangle, which WindowToGame checks for before it divides.
Rect LetterboxRect(int outW, int outH, int gameW, int gameH) {
  if (outW <= 0 || outH <= 0 || gameW <= 0 || gameH <= 0) return {};
  float s = std::min(static_cast<float>(outW) / static_cast<float>(gameW),
                     static_cast<float>(outH) / static_cast<float>(gameH));
  float w = static_cast<float>(gameW) * s, h = static_cast<float>(gameH) * s;
  return {std::floor((static_cast<float>(outW) - w) * 0.5f), std::floor((static_cast<float>(outH) - h) * 0.5f), w, h};
}

DisplaySystem::~DisplaySystem() { CloseWindow(); }

// Any earlier window is closed first. On failure `why` holds the reason and everything built so
// far has been taken down again, so the caller has nothing to clean up.
bool DisplaySystem::OpenWindow(const DisplayOptions& o, std::string& why) {
  CloseWindow();
  SDL_SetMainReady();
  // Handle makes finger events from the mouse itself; SDL doing so too would deliver each press
  // twice.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Linear filtering for the scaled picture. SDL reads this hint when a texture is created, so it
  // has to be set before OnRender makes one.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (!StartVideo(why)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  int ww = o.windowWidth, wh = o.windowHeight;
  if (ww <= 0 || wh <= 0) {
    // The game screen's own size, scaled down to 85 % of the desktop where it is larger, keeping the aspect.
    SDL_DisplayMode dm;
    // A 640 x 1136 game on a 1920 x 1080 desktop gets s = min(1, 2.55, 0.808), which opens a
    // window of 517 x 918. If the desktop size cannot be read, s stays 1.
    double s = 1;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0)
      s = std::min({1.0, dm.w * 0.85 / std::max(o.width, 1), dm.h * 0.85 / std::max(o.height, 1)});
    // Each side is held to at least 60 separately, so a very narrow screen can lose its aspect
    // here; the letterbox then absorbs the difference.
    ww = std::max(static_cast<int>(std::lround(o.width * s)), 60);
    wh = std::max(static_cast<int>(std::lround(o.height * s)), 60);
  }
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    why = SDL_GetError();
    CloseWindow();
    return false;
  }
  Uint32 flags = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  // Drawing in software is slower but still gives a window where no other renderer can be made.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    why = SDL_GetError();
    CloseWindow();
    return false;
  }
  SDL_RendererInfo info;
  // Vertical sync is only a request, so the renderer is asked what it really got. OnRender limits
  // the frame rate itself when this is false.
  vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
  // SDL sends SDL_TEXTINPUT events only while text input is switched on.
  SDL_StartTextInput();
  Log::Info("display: window of ", ww, " x ", wh, " on the '", driver ? driver : "?", "' video driver",
            vsync_ ? " with vertical sync" : "");
  gameW_ = o.width, gameH_ = o.height;
  return true;
}

// Starts SDL's video and refuses a driver that shows nothing, unless the environment names that
// driver. Open can then tell a real window from an invisible one.
bool DisplaySystem::StartVideo(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    why = SDL_GetError();
    return false;
  }
  // Set before the driver is judged, so that CloseWindow below shuts the subsystem down again.
  videoUp_ = true;
  // When the display cannot be reached SDL settles for a driver that draws
  // nowhere; that is headless in disguise unless someone asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (!invisible || (asked && SDL_strcasecmp(asked, driver) == 0)) return true;
  // Composed before CloseWindow, because the driver name belongs to the video subsystem which that
  // call ends.
  why = std::string("only SDL's '") + driver + "' video driver is available";
  CloseWindow();
  // Name the display's own driver, so that SDL says why it cannot be used.
  const char* own = Display::Name().empty() ? nullptr : std::getenv("WAYLAND_DISPLAY") ? "wayland" : "x11";
  // With no display named there is nothing more to try, and `why` keeps the message from above.
  if (!own) return false;
  // Override priority is needed because an SDL_VIDEODRIVER set in the environment beats a hint of
  // normal priority.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, own, SDL_HINT_OVERRIDE);
  bool up = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  // The forced driver is for this one attempt; a later OpenWindow lets SDL choose again.
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!up) why = SDL_GetError();
  videoUp_ = up;
  return up;
}

// Goes from the texture to the renderer to the window, since each depends on the next; destroying
// the renderer first would already free its textures. The handles are cleared afterwards, so
// calling this twice, or with no window open, does nothing further.
void DisplaySystem::CloseWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
  texW_ = texH_ = 0;
  mouseFinger_ = false;
  touches_.clear();
  // SDL counts the starts of a subsystem, so each successful start must be matched by exactly one
  // quit; videoUp_ keeps that balance.
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  videoUp_ = false;
}

// Measured in output pixels, not window points. Without a renderer the size stays 0 x 0 and the
// result is empty.
Rect DisplaySystem::Viewport() const {
  int ow = 0, oh = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  return LetterboxRect(ow, oh, gameW_, gameH_);
}

// Take a 500 x 500 window with a 1000 x 1000 output and a 500 x 1000 game. The point (250, 100) is
// pixel (500, 200); less the left bar of 250 that is x = 250, and 200 from the top becomes y =
// 1000 - 200 = 800. Positions in the bars come out below zero or beyond the game size, which
// InGame relies on.
Vector2 DisplaySystem::WindowToGame(float wx, float wy) const {
  int winW = 1, winH = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &winW, &winH);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // Window points to output pixels (they differ on high-density screens), then into the letterbox.
  float px = wx * static_cast<float>(ow) / static_cast<float>(std::max(winW, 1));
  float py = wy * static_cast<float>(oh) / static_cast<float>(std::max(winH, 1));
  Rect v = Viewport();
  if (v.width <= 0 || v.height <= 0) return {};
  float gx = (px - v.x) * static_cast<float>(gameW_) / v.width;
  float gyTop = (py - v.y) * static_cast<float>(gameH_) / v.height;
  return {gx, static_cast<float>(gameH_) - gyTop};
}

// The borders count as inside on all four sides, including x == gameW_ and y == gameH_.
bool DisplaySystem::InGame(Vector2 p) const {
  return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(gameW_) && p.y <= static_cast<float>(gameH_);
}

// With inside (40, 500) and outside (-60, 500), the left edge is met at u = (0 - 40) / -100 = 0.4,
// which gives (0, 500).
Vector2 DisplaySystem::EntryPoint(Vector2 outside, Vector2 inside) const {
  // The largest step from inside back towards outside that stays in the picture.
  float t = 1;
  auto clip = [&](float from, float to, float limit) {
    // A path parallel to this edge never crosses it, and the division below would be by zero.
    if ((to - from) == 0) return;
    float u = (limit - from) / (to - from);
    // A negative u lies behind the starting point. The smallest remaining one is the first edge
    // met, which matters near corners where two edges are crossed.
    if (u >= 0 && u < t) t = u;
  };
  clip(inside.x, outside.x, 0);
  clip(inside.x, outside.x, static_cast<float>(gameW_));
  clip(inside.y, outside.y, 0);
  clip(inside.y, outside.y, static_cast<float>(gameH_));
  return inside + (outside - inside) * t;
}

// Gives the lowest id not in use: with 0 and 2 held the next finger gets 1. Id 0 counts as taken
// while the mouse acts as a finger.
int DisplaySystem::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = mouseFinger_ && id == 0;
    for (auto& [k, v] : touches_) used = used || v == id;
    if (!used) return id;
  }
}

// The left button is reported both as a mouse button and as finger 0, so touch code works with a
// mouse. A press that starts in the bars is held back until it moves into the picture, and is
// forgotten if it is released before that.
void DisplaySystem::Handle(const SDL_Event& e) {
  Engine* eng = Engine::Current();
  auto push = [](InputEvent::Type t, int finger, Vector2 pos) {
    InputEvent ev;
    ev.type = t;
    ev.finger = finger;
    ev.position = pos;
    Input::Push(ev);
  };
  switch (e.type) {
    case SDL_QUIT:
      if (eng) eng->Quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && eng) eng->SetFocus(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) leftShift_ = rightShift_ = false;  // released elsewhere
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && eng) eng->SetFocus(false);
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && eng) eng->Quit();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself arrives as a finger
      int b = MouseButton(e.button.button);
      if (b < 0) break;
      Vector2 p = WindowToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Only the left button is held back; the other buttons are reported wherever they are
      // pressed.
      if (b == 0 && down && !InGame(p)) {
        // A press in a bar is not the game's until it moves into the picture.
        mousePending_ = true;
        mouseOutside_ = p;
        break;
      }
      // The game never saw this press, so it must not see a release either.
      if (b == 0 && !down && mousePending_) {
        mousePending_ = false;
        break;
      }
      push(down ? InputEvent::MouseDown : InputEvent::MouseUp, b, p);
      // mouseFinger_ pairs the finger events: FingerUp is sent only after a FingerDown, and a
      // repeated press sends no second one.
      if (b == 0 && down && !mouseFinger_) {
        mouseFinger_ = true;
        push(InputEvent::FingerDown, 0, p);
      } else if (b == 0 && !down && mouseFinger_) {
        mouseFinger_ = false;
        push(InputEvent::FingerUp, 0, p);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Vector2 p = WindowToGame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      if (mousePending_) {
        if (!InGame(p)) {
          mouseOutside_ = p;
          break;
        }
        mousePending_ = false;
        Vector2 entry = EntryPoint(mouseOutside_, p);
        // The pointer is moved to the entry point before the press, so that the press happens
        // where the pointer already is. The moves to the real position follow below, and the game
        // sees one continuous drag from the edge.
        push(InputEvent::MouseMove, 0, entry);
        push(InputEvent::MouseDown, 0, entry);
        mouseFinger_ = true;
        push(InputEvent::FingerDown, 0, entry);
      }
      push(InputEvent::MouseMove, 0, p);
      if (mouseFinger_) push(InputEvent::FingerMove, 0, p);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // Smooth wheels and touchpads send fractions of a notch.
      Vector2 d{e.wheel.preciseX, e.wheel.preciseY};
      // Falls back to whole notches when no precise amounts are given.
      if (d == Vector2{}) d = {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
      // SDL marks reversed ("natural") scrolling this way; negating restores the usual direction.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) d = -d;
      // Shift turns a plain wheel sideways, as desktop programs do: down is to the right.
      if ((leftShift_ || rightShift_) && d.x == 0) d = {-d.y, 0};
      if (d == Vector2{}) break;
      InputEvent ev;
      ev.type = InputEvent::Scroll;
      ev.position = d;
      Input::Push(ev);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int winW = 1, winH = 1;
      SDL_GetWindowSize(window_, &winW, &winH);
      // SDL gives finger positions as fractions of the window, so they are scaled to window points
      // first.
      Vector2 p = WindowToGame(e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH));
      auto it = touches_.find(e.tfinger.fingerId);
      // Touches waiting in the bars are looked up first, as they have no game finger id yet. They
      // get one only on entering the picture, so a finger resting on a bar uses up no id.
      if (auto pending = pendingTouches_.find(e.tfinger.fingerId); pending != pendingTouches_.end()) {
        if (e.type == SDL_FINGERUP) {
          pendingTouches_.erase(pending);
          break;
        }
        if (!InGame(p)) {
          pending->second = p;
          break;
        }
        Vector2 entry = EntryPoint(pending->second, p);
        pendingTouches_.erase(pending);
        int id = FreeFingerId();
        touches_[e.tfinger.fingerId] = id;
        push(InputEvent::FingerDown, id, entry);
        push(InputEvent::FingerMove, id, p);
        break;
      }
      if (e.type == SDL_FINGERDOWN && !InGame(p)) {
        pendingTouches_[e.tfinger.fingerId] = p;
        break;
      }
      if (e.type == SDL_FINGERDOWN) {
        // A second down for a finger already held would otherwise replace its id, and the first id
        // would never be released.
        if (it != touches_.end()) break;
        int id = FreeFingerId();
        touches_[e.tfinger.fingerId] = id;
        push(InputEvent::FingerDown, id, p);
      } else if (it != touches_.end()) {
        push(e.type == SDL_FINGERUP ? InputEvent::FingerUp : InputEvent::FingerMove, it->second, p);
        // Erased only after the push, which still reads the id; from here on FreeFingerId may hand
        // it out again.
        if (e.type == SDL_FINGERUP) touches_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Shift is noted before the mapping because MapKey has no entry for it, and the break below
      // would skip it.
      if (e.key.keysym.sym == SDLK_LSHIFT) leftShift_ = e.type == SDL_KEYDOWN;
      if (e.key.keysym.sym == SDLK_RSHIFT) rightShift_ = e.type == SDL_KEYDOWN;
      Key k = MapKey(e.key.keysym.sym);
      if (k == Key::None) break;
      if (e.type == SDL_KEYDOWN && e.key.repeat && !Repeats(k)) break;
      InputEvent ev;
      ev.type = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
      ev.key = k;
      Input::Push(ev);
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent ev;
      ev.type = InputEvent::Text;
      ev.text = e.text.text;
      Input::Push(ev);
      break;
    }
    default:
      break;
  }
}

void DisplaySystem::OnInput() {
  if (!window_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
}

// Uploads the newest frame, picks the bar colour, clears, draws the picture with any shake and
// presents it.
void DisplaySystem::OnRender() {
  if (!window_) return;
  Engine* eng = Engine::Current();
  RenderSystem* rs = eng ? eng->GetSystem<RenderSystem>() : nullptr;
  if (!rs || rs->frameWidth() <= 0) return;
  int w = rs->frameWidth(), h = rs->frameHeight();
  // The texture is kept between frames and rebuilt only when the frame size changes. If that fails
  // texture_ stays null, so the next frame tries again.
  if (!texture_ || texW_ != w || texH_ != h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
      Log::Error("display: cannot make the frame texture: ", SDL_GetError());
      return;
    }
    // Copies the frame as it is; with blending, its translucent pixels would let the bar colour
    // through.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    texW_ = w, texH_ = h;
  }
  SDL_UpdateTexture(texture_, nullptr, rs->framePixels().data(), w * 4);
  Rect v = Viewport();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // The tolerance of one pixel keeps rounding in the letterbox from passing for a bar.
  if (v.width < static_cast<float>(ow) - 1 || v.height < static_cast<float>(oh) - 1) {
    // The bars take a soft tone of the picture's own edge (the level's background).
    const auto& px = rs->framePixels();
    const bool sideBars = v.width < static_cast<float>(ow) - 1;
    float sum[3] = {0, 0, 0};
    int n = 0;
    const int count = sideBars ? h : w;
    // Every eighth pixel along both edges beside the bars is enough for an average: a height of
    // 1136 gives 142 rows and 284 samples.
    for (int i = 0; i < count; i += 8) {
      for (int edge : {0, (sideBars ? w : h) - 1}) {
        int x = sideBars ? edge : i, y = sideBars ? i : edge;
        const auto* c = reinterpret_cast<const uint8_t*>(&px[static_cast<size_t>(y) * w + x]);
        for (int k = 0; k < 3; ++k) sum[k] += c[k];
        ++n;
      }
    }
    Color edge = n ? Color{sum[0] / n / 255, sum[1] / n / 255, sum[2] / n / 255, 1} : Color{0, 0, 0, 1};
    // A little darker than the picture, so that its border still reads.
    barColor_ = Color{edge.r * 0.88f, edge.g * 0.88f, edge.b * 0.88f, 1};
  }
  // The last bar colour is kept when there are no bars, and shows where a shake uncovers the
  // window's edge.
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(barColor_.r * 255), static_cast<Uint8>(barColor_.g * 255),
                         static_cast<Uint8>(barColor_.b * 255), 255);
  SDL_RenderClear(renderer_);
  // The swing fades out linearly: a 6 pixel shake of 0.5 s with 0.25 s left moves at most 3 pixels
  // sideways and 1.5 vertically. Only this local rectangle moves, so input positions do not shake
  // along.
  if (double left = shakeEnd_ - Time::realtimeSinceStartup(); left > 0 && shakeLength_ > 0) {
    double k = left / shakeLength_;
    v.x += static_cast<float>(std::sin(left * 90.0) * shakePixels_ * k);
    v.y += static_cast<float>(std::cos(left * 70.0) * shakePixels_ * 0.5 * k);
  }
  SDL_Rect dst{static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(std::lround(v.width)),
               static_cast<int>(std::lround(v.height))};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  if (!vsync_) {
    // Without vertical sync, keep to the engine's frame rate rather than spin.
    Uint64 freq = SDL_GetPerformanceFrequency(), now = SDL_GetPerformanceCounter();
    // At 60 frames a second a frame lasts about 16.67 ms; if 10 ms have passed, the delay is 6 ms,
    // rounded down.
    int fps = eng->targetFrameRate > 0 ? eng->targetFrameRate : 60;
    Uint64 frame = freq / static_cast<Uint64>(fps);
    if (lastPresent_ && now - lastPresent_ < frame)
      SDL_Delay(static_cast<Uint32>((frame - (now - lastPresent_)) * 1000 / freq));
    // Read again after the delay, so that the wait is not counted as part of the next frame's
    // time.
    lastPresent_ = SDL_GetPerformanceCounter();
  }
}

}  // namespace render

namespace {

// Null without an engine, and also before Open has added the system to it.
render::DisplaySystem* Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<render::DisplaySystem>() : nullptr;
}

}  // namespace

bool Display::Open(bool headless, int width, int height) {
  DisplayOptions o;
  o.headless = headless;
  o.width = width;
  o.height = height;
  return Open(o);
}

// Failure to get a window is an error only if the environment names a display; otherwise the game
// runs headless and this still returns true. The size is checked before anything is changed.
bool Display::Open(const DisplayOptions& o) {
  Engine* e = Engine::Current();
  if (!e) {
    Log::Error("display: no engine to open the screen in");
    return false;
  }
  if (o.width <= 0 || o.height <= 0 || o.width > 8192 || o.height > 8192) {
    Log::Error("display: screen size ", o.width, " x ", o.height, " is outside 1..8192");
    return false;
  }
  Screen::SetSize(o.width, o.height);
  auto* rs = e->GetOrAddSystem<RenderSystem>();
  auto* ds = e->GetOrAddSystem<render::DisplaySystem>();
  // Reopening replaces the old window, even when the new display is headless.
  ds->CloseWindow();
  bool window = false;
  if (!o.headless) {
    std::string why;
    window = ds->OpenWindow(o, why);
    if (!window && !Name().empty()) {
      // Someone wants to see the game: running unseen would only hide the fault.
      Log::Error("display: cannot open a window on display '", Name(), "': ", why);
      ds->headless_ = true;
      rs->drawEveryFrame = false;
      return false;
    }
    if (!window) Log::Warning("display: no display found (", why, "); running headless");
  }
  ds->headless_ = !window;
  // Headless runs draw a frame only when one is asked for (screenshots, captures).
  rs->drawEveryFrame = window;
  return true;
}

// The system stays in the engine and merely turns headless, so Open can be called again.
void Display::Close() {
  if (auto* ds = Current()) {
    ds->CloseWindow();
    ds->headless_ = true;
  }
  if (Engine* e = Engine::Current())
    if (auto* rs = e->GetSystem<RenderSystem>()) rs->drawEveryFrame = false;
}

// Wayland is asked before X11, and a variable that is set but empty counts as no display.
std::string Display::Name() {
  for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return {};
}

// Asks whether the system exists, not whether there is a window, so a headless display counts as
// open.
bool Display::isOpen() { return Current() != nullptr; }

bool Display::headless() {
  auto* ds = Current();
  return !ds || ds->headless_;
}

// A new shake replaces a running one rather than adding to it.
void Display::Shake(float seconds, float pixels) {
  auto* ds = Current();
  if (!ds || ds->headless_ || seconds <= 0) return;
  ds->shakeLength_ = seconds;
  ds->shakeEnd_ = Time::realtimeSinceStartup() + seconds;
  ds->shakePixels_ = pixels;
}

// With frames drawn continuously the latest one is returned. A headless display, or one that has
// drawn nothing yet, renders a frame first.
PixelImage Display::Screenshot() {
  Engine* e = Engine::Current();
  if (!e) return {};
  auto* rs = e->GetOrAddSystem<RenderSystem>();
  if (!rs->drawEveryFrame || rs->framesDrawn() == 0) rs->RenderFrame();
  return rs->frame();
}

bool Display::SaveScreenshot(const std::string& path) {
  PixelImage img = Screenshot();
  if (img.empty()) {
    Log::Error("display: no frame to save as '", path, "'");
    return false;
  }
  return SavePng(img, path);
}

}  // namespace ib
