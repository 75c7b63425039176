#pragma once
// Drives screens as a player would, on the headless backend: finds widgets by
// path and presses them with real pointer events (Input::Push as finger 0,
// mirrored as the mouse as the desktop backend does), types into input
// fields, drags scroll views, and reads what is shown. Each action runs the
// frames it needs; tests then check the state.
//
//   UITestDriver ui(engine);
//   ASSERT_TRUE(ui.Click("UILogo/btnStart"));
//   EXPECT_TRUE(ui.IsVisible("UIStartView"));
#include <string>

#include "platform/Engine.h"

namespace ib {

class UITestDriver {
 public:
  /// Acts on `engine` with pointer `finger` (0 is also the mouse).
  explicit UITestDriver(Engine& engine, int finger = 0) : engine_(engine), finger_(finger) {}

  /// The active object whose path ends with `path` ("UILogo/btnStart" matches
  /// "Canvas/UILogo/btnStart"); the first in scene order. Null when none.
  GameObject* Find(const std::string& path) const;

  /// Presses and releases at the widget's centre (a frame each). False, with a
  /// logged error, when the widget is missing or hidden, or when something
  /// else lies on top of it there (the press still happens, as it would for a player).
  bool Click(const std::string& path);
  /// Clicks the field to focus it, types `text` in one frame, and with
  /// `submit` presses Return (ending the edit) in the next.
  bool Type(const std::string& path, const std::string& text, bool submit = false);
  /// Presses Backspace `count` times, a frame each, in the focused field.
  void Backspace(int count = 1);
  /// Presses at the widget's centre, moves by `delta` screen pixels in
  /// `frames` even steps (a frame each) and releases.
  bool Drag(const std::string& path, Vector2 delta, int frames = 10);
  /// Runs frames of 1/60 s.
  void Frames(int n = 1) { engine_.RunFrames(n); }

  /// Active, on an enabled canvas, not faded out by canvas groups, drawing
  /// (when it has graphics: one enabled and not transparent), and at least
  /// partly on the screen and inside the masks above it.
  bool IsVisible(const std::string& path) const;
  /// The text of the widget's Text (on it or below it) or its input field;
  /// empty when it has none.
  std::string TextOf(const std::string& path) const;
  /// True for a selectable widget (button, toggle...) that takes presses now.
  bool IsInteractable(const std::string& path) const;
  /// The screen pixel at the widget's centre.
  Vector2 CenterOf(const std::string& path) const;

 private:
  void Pointer(int type, Vector2 pos);
  Engine& engine_;
  int finger_;
};

}  // namespace ib
