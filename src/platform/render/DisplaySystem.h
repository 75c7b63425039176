#pragma once
// The window behind Display: SDL events in, frames out.
#include <SDL.h>

#include <map>
#include <string>

#include "platform/Display.h"
#include "platform/Engine.h"

namespace ib::render {

/// Where a game screen of gameW x gameH sits, scaled to fit and centred, in an output of outW x outH.
Rect LetterboxRect(int outW, int outH, int gameW, int gameH);

class DisplaySystem : public EngineSystem {
 public:
  ~DisplaySystem() override;
  int order() const override { return 1100; }  // after the render system
  void OnInput() override;
  void OnRender() override;

  bool OpenWindow(const DisplayOptions& o, std::string& why);
  void CloseWindow();
  /// Turns one SDL event into input, focus or quit.
  void Handle(const SDL_Event& e);
  /// A window position (points, y down) as a game-screen position (pixels, y up).
  Vector2 WindowToGame(float wx, float wy) const;
  Rect Viewport() const;
  SDL_Window* window() const { return window_; }

  bool headless_ = true;
  // A shake of the picture: real-time end and length in seconds, size in pixels.
  double shakeEnd_ = 0, shakeLength_ = 0;
  float shakePixels_ = 0;

 private:
  int FreeFingerId() const;
  bool InGame(Vector2 p) const;
  /// Where the way from `outside` to `inside` crosses the game screen's edge.
  Vector2 EntryPoint(Vector2 outside, Vector2 inside) const;
  bool StartVideo(std::string& why);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0, gameW_ = 640, gameH_ = 1136;
  bool vsync_ = false, videoUp_ = false, mouseFinger_ = false;
  Uint64 lastPresent_ = 0;
  std::map<SDL_FingerID, int> touches_;
  // Presses that began in the letterbox bars: they become the game's only
  // where they enter the picture (last position outside).
  bool mousePending_ = false;
  // Shift keys held, in the order of the events: SDL's own key state is already
  // that of the latest event when an earlier wheel event is handled.
  bool leftShift_ = false, rightShift_ = false;
  Vector2 mouseOutside_;
  std::map<SDL_FingerID, Vector2> pendingTouches_;
  Color barColor_{0, 0, 0, 1};
};

}  // namespace ib::render
