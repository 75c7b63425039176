// Touch phases from device events and the headless input script.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"

namespace ib {
namespace {

// Drives the static Input state with device events and script lines and checks the touches that
// come out. Events are queued by Push, or by a script's Feed for one frame number, and show up as
// touches only after the next BeginFrame. Since that state is shared, a test that leaves fingers
// down has to reset it. The remaining tests check which script texts and files are accepted, and
// what the error says when one is not.
InputEvent Finger(InputEvent::Type t, float x, float y, int id = 0) {
  InputEvent e{};
  e.type = t;
  e.finger = id;
  e.position = {x, y};
  return e;
}

TEST(InputTouches, OnePhasePerFingerPerFrame) {
  Engine engine;
  Input::Push(Finger(InputEvent::FingerDown, 10, 10));
  // The two events are spread over two frames, Began and then Ended, so code that looks once a
  // frame still sees the tap. The touch is gone on the third.
  Input::Push(Finger(InputEvent::FingerUp, 10, 10));  // a tap inside one frame
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  Input::Push(Finger(InputEvent::FingerDown, 0, 0, 1));
  Input::BeginFrame();
  Input::Push(Finger(InputEvent::FingerMove, 5, 0, 1));
  Input::Push(Finger(InputEvent::FingerMove, 7, 0, 1));  // moves coalesce
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{7, 0}));
  // Measured from the position of the previous frame, 7 - 0, not from the last of the two moves,
  // which would give 2.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{7, 0}));
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST(InputScriptParse, GoodLinesAndWorldToScreen) {
  Engine engine;
  // Script lines without the word "screen" hold world positions, so a main camera is set up to
  // turn them into screen positions.
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  InputScript s;
  std::string err;
  ASSERT_TRUE(s.Parse("# a stroke\n2 down 0 0\n3 move 1.5 -2\n4 up 1.5 -2 0\n5 screen down 320 568 1\n", err)) << err;
  // The line starting with # yields no entry. The optional last number is the finger, 0 when left
  // out.
  ASSERT_EQ(s.lines().size(), 4u);
  EXPECT_EQ(s.lastFrame(), 5);
  EXPECT_TRUE(s.lines()[3].screen);
  EXPECT_EQ(s.lines()[3].finger, 1);
  s.Feed(2);
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  // World (0, 0) is the centre of the 640 x 1136 screen.
  EXPECT_NEAR(Input::GetTouch(0).position.x, 320, 1e-3);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 568, 1e-3);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));  // finger 0 is the mouse too
}

// Each frame gets exactly its own lines, in the order they were added, whether
// the lines came in frame order or not.
TEST(InputScriptParse, AddedLinesAreFedOnTheirFramesInTheirOrder) {
  auto line = [](int frame, int finger) {
    InputScript::Line l;
    l.frame = frame;
    l.action = InputScript::Line::Down;
    l.finger = finger;
    // Screen positions need no camera, and this test makes none.
    l.screen = true;
    l.pos = {static_cast<float>(finger * 10), 0};
    return l;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> lines;        // frame, finger
    std::vector<std::vector<int>> fingersOfFrame;  // frames 0 to 4
  };
  const Case cases[] = {
      {"in order", {{1, 1}, {3, 2}, {3, 3}}, {{}, {1}, {}, {2, 3}, {}}},
      {"out of order", {{3, 2}, {1, 1}, {3, 3}, {2, 4}}, {{}, {1}, {4}, {2, 3}, {}}},
  };
  for (const Case& c : cases) {
    InputScript s;
    for (auto [frame, finger] : c.lines) s.Add(line(frame, finger));
    for (int f = 0; f < 5; ++f) {
      // No line lifts a finger again, so without the reset finger 1 from frame 1 would still be
      // among the touches of frame 3.
      Input::Reset();
      s.Feed(f);
      Input::BeginFrame();
      std::vector<int> fingers;
      for (const Touch& t : Input::touches()) fingers.push_back(t.fingerId);
      EXPECT_EQ(fingers, c.fingersOfFrame[f]) << c.what << ", frame " << f;
    }
  }
  // Leaves no held finger behind for the next test.
  Input::Reset();
}

TEST(InputScriptParse, HugePositionsAreClampedToTheLimit) {
  InputScript s;
  std::string err;
  // 3e38 still fits in a float, so it is read and then clamped, unlike 1e39, which is refused as
  // not a number. The 5 is within the limit and stays as it is.
  ASSERT_TRUE(s.Parse("1 down 3e38 -1e7\n2 screen move -2e6 5\n", err)) << err;
  const float L = InputScript::kCoordinateLimit;
  EXPECT_EQ(s.lines()[0].pos, (Vector2{L, -L}));
  EXPECT_EQ(s.lines()[1].pos, (Vector2{-L, 5}));
}

TEST(InputScriptParse, FilesThatAreNoScriptsAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {IB_SOURCE_DIR "/assets", "is a directory"},
      {"/dev/zero", "is larger than"},  // endless: read only up to the limit
      {IB_SOURCE_DIR "/no-such-script.txt", "does not exist"},
  };
  for (auto& [path, expect] : cases) {
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.LoadFile(path, err)) << path;
    // The message names the path and then the reason, as in "input script /dev/zero is larger
    // than".
    EXPECT_NE(err.find(std::string("input script ") + path + " " + expect), std::string::npos) << err;
  }
}

TEST(InputScriptParse, MalformedLinesNameTheirLineNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 down 0 0\nx down 0 0\n", "line 2"},
      {"1 jump 0 0\n", "unknown action"},
      {"1 down 0\n", "missing position"},
      {"1 down 0 0 0 7\n", "extra words"},
      {"1 down a 0\n", "line 1"},
      {"-1 down 0 0\n", "bad frame"},
      {"\n\n1 screen up 1 2 -3\n", "line 3"},
      {"1 down 0 0\n2 move nan 0\n", "line 2: a position must be a finite number"},
      {"1 down 0 -inf\n", "finite"},
      {"1 screen down INFINITY 0\n", "finite"},
      {"1 down 0 1e39\n", "line 1: not a number"},  // past the largest float
  };
  for (auto& [text, expect] : cases) {
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.Parse(text, err)) << text;
    EXPECT_NE(err.find(expect), std::string::npos) << text << " -> " << err;
    EXPECT_TRUE(s.lines().empty());
  }
}

}  // namespace
}  // namespace ib
