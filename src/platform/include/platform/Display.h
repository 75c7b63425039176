#pragma once
// The game's screen: a desktop window (the 640 x 1136 portrait game screen
// scaled to fit, letterboxed; mouse as finger 0 and as the mouse; touches;
// keys and text; focus; close) or, headless, an off-screen surface. Both
// show the frames of the render system.
#include <string>

#include "platform/ImageIO.h"

namespace ib {

struct DisplayOptions {
  bool headless = false;
  int width = 640, height = 1136;  // the game screen in pixels
  std::string title = "Inkbridge";
  bool vsync = true;
  /// Initial window size; 0 picks one that fits the desktop.
  int windowWidth = 0, windowHeight = 0;
};

class Display {
 public:
  /// Opens the screen in the current engine and adds its render system. A
  /// window asked for where there is no display falls back to headless (with
  /// a logged warning); one that cannot open on the display there is an error
  /// with SDL's reason. False (logged) when the screen did not open.
  static bool Open(bool headless, int width = 640, int height = 1136);
  static bool Open(const DisplayOptions& options);
  /// The display a window would open on (WAYLAND_DISPLAY, else DISPLAY); empty: none.
  static std::string Name();
  /// Closes the window (the render system stays).
  static void Close();
  static bool isOpen();
  /// True for the off-screen surface (asked for, or fallen back to).
  static bool headless();

  /// Shakes the picture in the window for `seconds`, up to `pixels` either
  /// way, easing out (the desktop's stand-in for a vibration); nothing headless.
  static void Shake(float seconds, float pixels);

  /// The last frame as shown (drawn now when headless runs draw on request).
  static PixelImage Screenshot();
  /// Writes the last frame as a PNG file; false (logged) on failure.
  static bool SaveScreenshot(const std::string& path);
};

}  // namespace ib
