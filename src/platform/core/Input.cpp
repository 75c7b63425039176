/*
 * Turns raw input events into per-frame state and replays scripted touches from text. Push only
 * collects events; BeginFrame applies them to one shared State, which the getters read until the
 * next BeginFrame. Events meant for a frame must therefore be pushed, or fed with
 * InputScript::Feed, before its BeginFrame. A script is parsed once into lines sorted by frame,
 * and Feed pushes those of one frame as finger events, with mouse events added for finger 0.
 */
#include "platform/Input.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <sstream>

#include "platform/Camera.h"
#include "platform/TextFile.h"

namespace ib {
namespace {

// One finger between frames: down and pos are what the events handled so far left behind, and the
// queue holds those still to be handled.
struct Finger {
  bool down = false;
  Vector2 pos;
  std::deque<InputEvent> queue;
};

// Held flags last across frames, while the Down and Up flags, scroll and text describe one frame
// and are cleared by BeginFrame.
struct State {
  std::vector<InputEvent> pending;
  std::map<int, Finger> fingers;
  std::vector<Touch> touches;
  std::vector<int> endedLastFrame;
  Vector2 mouse, scroll;
  bool mouseSeen = false;
  bool mouseHeld[3] = {}, mouseDown[3] = {}, mouseUp[3] = {};
  bool keyHeld[static_cast<int>(Key::Count)] = {};
  bool keyDown[static_cast<int>(Key::Count)] = {};
  bool keyUp[static_cast<int>(Key::Count)] = {};
  std::string text;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  auto& t = S().touches;
  // An index out of range gives a default Touch rather than an error.
  return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }
Vector2 Input::mousePosition() { return S().mouse; }
bool Input::mousePresent() { return S().mouseSeen; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseHeld[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }
bool Input::GetKeyDown(Key k) { return S().keyDown[static_cast<int>(k)]; }
bool Input::GetKey(Key k) { return S().keyHeld[static_cast<int>(k)]; }
bool Input::GetKeyUp(Key k) { return S().keyUp[static_cast<int>(k)]; }
const std::string& Input::inputString() { return S().text; }

void Input::Push(const InputEvent& e) { S().pending.push_back(e); }

// Also drops events still pending and forgets fingers, buttons and keys that are held.
void Input::Reset() { S() = State{}; }

void Input::BeginFrame() {
  State& s = S();
  std::fill(std::begin(s.mouseDown), std::end(s.mouseDown), false);
  std::fill(std::begin(s.mouseUp), std::end(s.mouseUp), false);
  std::fill(std::begin(s.keyDown), std::end(s.keyDown), false);
  std::fill(std::begin(s.keyUp), std::end(s.keyUp), false);
  s.text.clear();
  s.scroll = {};
  // Dropped before the new events are read, so a finger pressed again now starts afresh with
  // Began.
  for (int id : s.endedLastFrame) s.fingers.erase(id);
  s.endedLastFrame.clear();

  // Mouse, keys and text apply at once; finger events queue per finger so
  // that each frame shows one phase per finger (a tap that goes down and up
  // within one frame still shows Began, then Ended on the next frame).
  for (const InputEvent& e : s.pending) {
    switch (e.type) {
      case InputEvent::MouseDown:
        s.mouseSeen = true;
        // Mouse events carry the button in the finger field. A repeated down while held gives no
        // second mouseDown, and a button outside 0..2 still moves the pointer.
        if (e.finger >= 0 && e.finger < 3 && !s.mouseHeld[e.finger]) {
          s.mouseHeld[e.finger] = s.mouseDown[e.finger] = true;
        }
        s.mouse = e.position;
        break;
      case InputEvent::MouseUp:
        s.mouseSeen = true;
        if (e.finger >= 0 && e.finger < 3 && s.mouseHeld[e.finger]) {
          s.mouseHeld[e.finger] = false;
          s.mouseUp[e.finger] = true;
        }
        s.mouse = e.position;
        break;
      case InputEvent::MouseMove:
        s.mouseSeen = true;
        s.mouse = e.position;
        break;
      case InputEvent::Scroll:
        s.mouseSeen = true;
        // Several scroll events in one frame add up.
        s.scroll = s.scroll + e.position;
        break;
      case InputEvent::KeyDown:
        // A KeyDown for a key already held, such as a repeat, is not a new press.
        if (!s.keyHeld[static_cast<int>(e.key)]) s.keyDown[static_cast<int>(e.key)] = true;
        s.keyHeld[static_cast<int>(e.key)] = true;
        break;
      case InputEvent::KeyUp:
        s.keyHeld[static_cast<int>(e.key)] = false;
        s.keyUp[static_cast<int>(e.key)] = true;
        break;
      case InputEvent::Text:
        s.text += e.text;
        break;
      default:
        s.fingers[e.finger].queue.push_back(e);
        break;
    }
  }
  s.pending.clear();

  s.touches.clear();
  // Gives at most one touch per finger, in order of finger id because the map is sorted.
  for (auto& [id, f] : s.fingers) {
    Touch t;
    t.fingerId = id;
    Vector2 before = f.pos;
    bool has = !f.queue.empty();
    if (!has) {
      if (!f.down) continue;
      t.phase = TouchPhase::Stationary;
    } else {
      InputEvent e = f.queue.front();
      if (e.type == InputEvent::FingerDown) {
        f.queue.pop_front();
        if (f.down) {  // a second down without an up: treat as a move
          t.phase = TouchPhase::Moved;
        } else {
          t.phase = TouchPhase::Began;
          // Makes the delta zero on Began, since pos does not yet hold where this press started.
          before = e.position;
        }
        f.down = true;
        f.pos = e.position;
      } else if (e.type == InputEvent::FingerMove) {
        // Moves in a row merge: from (0, 0), moves to (3, 0) and (5, 0) show one Moved with delta
        // (5, 0). An up queued behind them waits for the next frame.
        while (!f.queue.empty() && f.queue.front().type == InputEvent::FingerMove) {
          f.pos = f.queue.front().position;
          f.queue.pop_front();
        }
        // A move by a finger that is not down updates pos but shows no touch.
        if (!f.down) continue;
        t.phase = f.pos == before ? TouchPhase::Stationary : TouchPhase::Moved;
      } else {
        f.queue.pop_front();
        if (!f.down) continue;
        f.pos = e.position;
        f.down = false;
        t.phase = e.type == InputEvent::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled;
        // A finger with events still queued must stay in the map, since erasing it would lose
        // them.
        if (f.queue.empty()) s.endedLastFrame.push_back(id);
      }
    }
    t.position = f.pos;
    t.deltaPosition = f.pos - before;
    s.touches.push_back(t);
  }
}

// ---- scripts ---------------------------------------------------------------

bool InputScript::Parse(const std::string& text, std::string& error) {
  lines_.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream ls(raw);
    std::vector<std::string> w;
    for (std::string tok; ls >> tok;) w.push_back(tok);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "input script line " + std::to_string(number) + ": " + why + ": '" + raw + "'";
      lines_.clear();
      return false;
    };
    Line l;
    size_t i = 0;
    try {
      size_t used = 0;
      l.frame = std::stoi(w[i], &used);
      // stoi stops at the first character it cannot use, so used must cover the whole word, or
      // "12x" would pass as 12. A word with no number at all throws and ends in the catch below.
      if (used != w[i].size() || l.frame < 0) return fail("bad frame number");
      ++i;
      if (i < w.size() && w[i] == "screen") {
        l.screen = true;
        ++i;
      }
      if (i >= w.size()) return fail("missing action");
      if (w[i] == "down")
        l.action = Line::Down;
      else if (w[i] == "move")
        l.action = Line::Move;
      else if (w[i] == "up")
        l.action = Line::Up;
      else
        return fail("unknown action '" + w[i] + "'");
      ++i;
      if (i + 2 > w.size()) return fail("missing position");
      l.pos.x = std::stof(w[i], &used);
      if (used != w[i].size()) return fail("bad x");
      l.pos.y = std::stof(w[i + 1], &used);
      if (used != w[i + 1].size()) return fail("bad y");
      if (!std::isfinite(l.pos.x) || !std::isfinite(l.pos.y)) return fail("a position must be a finite number");
      l.pos.x = std::clamp(l.pos.x, -kCoordinateLimit, kCoordinateLimit);
      l.pos.y = std::clamp(l.pos.y, -kCoordinateLimit, kCoordinateLimit);
      i += 2;
      if (i < w.size()) {
        l.finger = std::stoi(w[i], &used);
        if (used != w[i].size() || l.finger < 0) return fail("bad finger");
        ++i;
      }
      if (i != w.size()) return fail("extra words");
    } catch (const std::exception&) {
      return fail("not a number");
    }
    lines_.push_back(l);
  }
  // Stable, so lines of one frame keep their file order and a down written before an up is fed
  // first. The binary search in Feed and lastFrame both rely on this sort.
  std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.frame < b.frame; });
  inOrder_ = true;
  return true;
}

bool InputScript::LoadFile(const std::string& path, std::string& error) {
  TextFile f = TextFile::Read(path, kMaxFileBytes);
  if (f.status != TextFile::Ok) {
    error = "input script " + f.error;
    return false;
  }
  return Parse(f.text, error);
}

void InputScript::Feed(int frame) const {
  auto from = lines_.begin(), to = lines_.end();
  // Sorted lines allow two binary searches for the frame's range; otherwise all lines are scanned
  // and the frame check in the loop picks them out.
  if (inOrder_) {
    auto byFrame = [](const Line& l, int f) { return l.frame < f; };
    from = std::lower_bound(lines_.begin(), lines_.end(), frame, byFrame);
    to = std::upper_bound(from, lines_.end(), frame, [](int f, const Line& l) { return f < l.frame; });
  }
  for (auto it = from; it != to; ++it) {
    const Line& l = *it;
    if (l.frame != frame) continue;
    Vector2 p = l.pos;
    if (!l.screen) {
      // World positions are converted as they are fed, so the camera at that moment decides.
      // Without a main camera the numbers are used unchanged.
      if (Camera* cam = Camera::main()) p = cam->WorldToScreenPoint(Vector3(l.pos));
    }
    InputEvent e{};
    e.finger = l.finger;
    e.position = p;
    e.type = l.action == Line::Down ? InputEvent::FingerDown
                                    : (l.action == Line::Move ? InputEvent::FingerMove : InputEvent::FingerUp);
    Input::Push(e);
    if (l.finger == 0) {  // finger 0 is also the mouse, as on a phone
      InputEvent m = e;
      m.finger = 0;
      m.type = l.action == Line::Down ? InputEvent::MouseDown
                                      : (l.action == Line::Move ? InputEvent::MouseMove : InputEvent::MouseUp);
      Input::Push(m);
    }
  }
}

int InputScript::lastFrame() const { return lines_.empty() ? 0 : lines_.back().frame; }

}  // namespace ib
