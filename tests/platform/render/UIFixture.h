#pragma once
// A canvas on the reference screen and helpers that press the screen with
// real pointer events, shared by the widget tests.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/UI.h"

namespace ib::uitest {

class UIFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    Screen::SetSize(640, 1136);
    canvasGo = GameObject::Create("Canvas");
    canvas = canvasGo->AddComponent<Canvas>();
  }
  void TearDown() override {
    Input::Reset();
    Screen::SetSize(640, 1136);
  }

 public:
  /// An object with a rectangle: `pos` from the parent's centre (with the
  /// default centre anchors), `size` in canvas units.
  static GameObject* Box(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* g = GameObject::Create(name, parent);
    RectTransform* rt = g->AddRect();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return g;
  }
  static Button* MakeButton(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                            int* clicks = nullptr) {
    GameObject* g = Box(name, parent, pos, size);
    g->AddComponent<Image>();
    Button* b = g->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  /// Screen pixel of a canvas point given from the screen centre (scale 1).
  static Vector2 At(Vector2 fromCentre) { return {320 + fromCentre.x, 568 + fromCentre.y}; }

 protected:
  void Push(InputEvent::Type type, Vector2 p, int finger = 0) {
    InputEvent e{};
    e.type = type;
    e.finger = finger;
    e.position = p;
    Input::Push(e);
  }
  void Down(Vector2 p, int finger = 0) { Push(InputEvent::FingerDown, p, finger); }
  void Move(Vector2 p, int finger = 0) { Push(InputEvent::FingerMove, p, finger); }
  void Up(Vector2 p, int finger = 0) { Push(InputEvent::FingerUp, p, finger); }
  void Frame(int n = 1) { engine.RunFrames(n); }
  void Tap(Vector2 p, int finger = 0) {
    Down(p, finger);
    Frame();
    Up(p, finger);
    Frame();
  }
  /// Presses at `from`, moves to `to` in `steps` frames, releases.
  void Swipe(Vector2 from, Vector2 to, int steps = 10, int finger = 0) {
    Down(from, finger);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), finger);
      Frame();
    }
    Up(to, finger);
    Frame();
  }

  Engine engine;
  GameObject* canvasGo = nullptr;
  Canvas* canvas = nullptr;
};

inline void ExpectRect(Rect r, Rect want, float tol = 0.01f) {
  EXPECT_NEAR(r.x, want.x, tol);
  EXPECT_NEAR(r.y, want.y, tol);
  EXPECT_NEAR(r.width, want.width, tol);
  EXPECT_NEAR(r.height, want.height, tol);
}

}  // namespace ib::uitest
