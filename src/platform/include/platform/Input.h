#pragma once
// Touches, mouse and keys as the game reads them, fed once a frame from the
// window, or from a script in headless runs. Positions are screen pixels
// with (0, 0) at the bottom left.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ib {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

enum class Key {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Delete,
  Count
};

/// A raw event from a device or a script, applied at the next input stage.
struct InputEvent {
  enum Type {
    FingerDown,
    FingerMove,
    FingerUp,
    FingerCancel,
    MouseDown,
    MouseMove,
    MouseUp,
    KeyDown,
    KeyUp,
    Text,
    Scroll
  };
  Type type;
  int finger = 0;    // finger id, or mouse button
  Vector2 position;  // screen pixels; for Scroll the wheel's motion (see mouseScrollDelta)
  Key key = Key::None;
  std::string text;  // typed text (UTF-8)
};

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static Vector2 mousePosition();
  /// True once a mouse event (press, move, wheel) arrived since Reset: a
  /// run with fingers only, or none, has no mouse pointer to hover with.
  static bool mousePresent();
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  /// The wheel's motion this frame in notches (fractions from smooth wheels and
  /// touchpads): x > 0 to the right, y > 0 away from the player (up).
  static Vector2 mouseScrollDelta();
  static bool GetKeyDown(Key k);
  static bool GetKey(Key k);
  static bool GetKeyUp(Key k);
  /// Text typed this frame (UTF-8).
  static const std::string& inputString();

  /// Queues an event for the next input stage (backends and scripts call this).
  static void Push(const InputEvent& e);
  /// Turns the queued events into this frame's state (the frame loop calls it).
  static void BeginFrame();
  /// Forgets every touch, key and queued event.
  static void Reset();
};

/// A headless input script: one event a line, `FRAME ACTION X Y [FINGER]`
/// with ACTION down, move or up and X Y in world units, or
/// `FRAME screen ACTION PX PY [FINGER]` in screen pixels. '#' starts a comment.
/// Positions must be finite; beyond ±kCoordinateLimit they are clamped.
class InputScript {
 public:
  static constexpr float kCoordinateLimit = 1e6f;
  /// A script file longer than this is refused (16 MiB, far above any real one).
  static constexpr size_t kMaxFileBytes = 16u << 20;
  struct Line {
    int frame = 0;
    enum Action { Down, Move, Up } action = Down;
    bool screen = false;
    Vector2 pos;
    int finger = 0;
  };
  /// Parses the text; on a malformed line returns false with `error` naming its line number.
  bool Parse(const std::string& text, std::string& error);
  /// Reads and parses a file; a directory or a file past kMaxFileBytes is an error.
  bool LoadFile(const std::string& path, std::string& error);
  /// Pushes the events of `frame` (world positions go through the main camera).
  void Feed(int frame) const;
  /// The last frame that has an event.
  int lastFrame() const;
  const std::vector<Line>& lines() const { return lines_; }
  void Add(const Line& l) {
    inOrder_ = inOrder_ && (lines_.empty() || lines_.back().frame <= l.frame);
    lines_.push_back(l);
  }

 private:
  std::vector<Line> lines_;
  bool inOrder_ = true;  // by frame: Feed finds a frame's lines by a search
};

}  // namespace ib
