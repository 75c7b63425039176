// Touch calibration: the target that sets the offset, the pictures that show
// it, the test painter, and the offset carried by the level painter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/GameWorld.h"
#include "drawing/Offset.h"
#include "drawing/PhysicsLinePainter.h"
#include "drawing/PhysicsLinePainterAdjust.h"
#include "drawing/TouchAdjust.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/LineRenderer.h"
#include "platform/Physics2D.h"
#include "platform/Prefs.h"

namespace ib {
namespace {

// Builds a small calibration screen by hand. TouchAdjust turns a touch near the target into an
// offset and stores it in PlayerPrefs; the painters read it from there and add it to the points
// they draw. Tests either call these parts directly or push touches through Input, one event a
// frame.
class Calibration : public test::GameWorld {
 protected:
  Calibration() : GameWorld(Assets::Game) {}

  void SetUp() override {
    GameWorld::SetUp();
    // The target at (0, 3) with finger and pen below it; the test area holds the painter.
    GameObject* root = GameObject::Create("calibration");
    circle = GameObject::Create("Circle", root);
    circle->transform()->SetPosition({0, 3, 0});
    // The target's lower edge is at y = 2.2; the touch positions and the wall in the tests below
    // are chosen around it.
    circle->AddComponent<CircleCollider2D>()->radius = 0.8f;
    finger = GameObject::Create("Finger", circle);
    pen = GameObject::Create("Pen", circle);
    area = GameObject::Create("Area", root);
    painter = GameObject::Create("painter", area)->AddComponent<PhysicsLinePainterAdjust>();
    adjust = root->AddComponent<TouchAdjust>();
    adjust->Circle = circle;
    adjust->Finger = finger;
    adjust->Pen = pen;
    adjust->Area = area;
    // The references are set before this first frame, because the screen places its finger when it
    // starts.
    engine_->Frame(1.0 / 60);
  }

  // Screen pixels for a world point; `tip` undoes the painter's small shift of the drawn point.
  Vector2 Screen(Vector2 w, bool tip = false) {
    Vector2 s(Camera::main()->WorldToScreenPoint(Vector3(w)));
    return tip ? s - Vector2{-1.05f, 1.05f} : s;
  }
  // Runs a frame after each event, so the components see touches one at a time, as from a real
  // finger.
  void Finger(InputEvent::Type t, Vector2 world, bool tip = false) {
    InputEvent e{};
    e.type = t;
    e.position = Screen(world, tip);
    Input::Push(e);
    engine_->Frame(1.0 / 60);
  }
  // The touches of a stroke; its points are `pts` plus the offset.
  void Stroke(const std::vector<Vector2>& pts) {
    Finger(InputEvent::FingerDown, pts.front(), true);
    for (size_t i = 1; i < pts.size(); ++i) Finger(InputEvent::FingerMove, pts[i], true);
    // The lift repeats the last position, so it brings no new place to draw to.
    Finger(InputEvent::FingerUp, pts.back(), true);
  }
  // Reads the raw keys and not Offset::ReadOffset, which replaces broken values and could hide
  // what was really written.
  Vector2 Stored() { return {PlayerPrefs::GetFloat("offsetx"), PlayerPrefs::GetFloat("offsety")}; }
  // Signed degrees, compared without wrapping: -90 and 270 would not match.
  float Z(GameObject* g) { return g->transform()->localEulerAngles.z; }

  GameObject *circle = nullptr, *finger = nullptr, *pen = nullptr, *area = nullptr;
  PhysicsLinePainterAdjust* painter = nullptr;
  TouchAdjust* adjust = nullptr;
};

TEST_F(Calibration, ATouchBelowTheTargetBecomesTheOffset) {
  // Written ahead of each case, so a touch that misses shows as this value left unchanged.
  const Vector2 before{0.3f, 0.4f};
  // A hit stores the centre minus the touch. With the centre at (0, 3), a touch at (-0.5, 1) gives
  // (0.5, 2).
  struct Case {
    const char* name;
    Vector2 touch;
    std::function<void()> setup;
    bool hit;
    Vector2 stored;
  } cases[] = {
      {"1.2 below the centre", {0, 1.8f}, nullptr, true, {0, 1.2f}},
      {"below and to the left", {-0.5f, 1}, nullptr, true, {0.5f, 2}},
      {"3 below: too far", {0, 0}, nullptr, false, before},
      {"beside the target: the ray passes it", {2, 3}, nullptr, false, before},
      {"a wall between touch and target",
       {0, 1.5f},
       [&] {
         GameObject* w = GameObject::Create("wall");
         // Lies between the touch at y = 1.5 and the target's edge at 2.2. The wall stays in the
         // scene, so this case has to come last.
         w->transform()->SetPosition({0, 1.9f, 0});
         w->AddComponent<BoxCollider2D>()->SetSize({2, 0.1f});
       },
       false,
       before},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    adjust->SetCircle(before);
    if (k.setup) k.setup();
    engine_->RunFrames(1, engine_->fixedDeltaTime);  // queries see the new colliders
    EXPECT_EQ(adjust->HitCircle(k.touch), k.hit);
    EXPECT_NEAR(Stored().x, k.stored.x, 1e-5);
    EXPECT_NEAR(Stored().y, k.stored.y, 1e-5);
  }
}

TEST_F(Calibration, HeldFingerAndMouseClicksMoveTheTarget) {
  // Through Input now, where the cases above called HitCircle directly. The point goes to pixels
  // and back, hence the wider tolerance of 1e-3.
  Finger(InputEvent::FingerDown, {0, 2});
  EXPECT_NEAR(Stored().y, 1, 1e-3);
  // This point is inside the target, 0.5 below its centre, and still sets the offset.
  Finger(InputEvent::FingerMove, {0, 2.5f});  // a held finger follows every frame
  EXPECT_NEAR(Stored().y, 0.5f, 1e-3);
  Finger(InputEvent::FingerUp, {0, 2.5f});
}

TEST_F(Calibration, FingerAndPenTurnWithTheOffsetAndTheDeflection) {
  // The finger turns to the direction of the offset, and the pen turns further by asin(deflection
  // / length). For length 1 and deflection 0.5 that is 30 degrees, so (1, 0) gives -90 and -120.
  // At length 0.4 the ratio passes 1 and has no arcsine, so the pen keeps its reset angle of 135.
  struct Case {
    Vector2 offset;
    float finger, pen;
  } cases[] = {
      {{0, 0}, 45, 135},    // reset: on the circle
      {{0, 0.4f}, 0, 135},  // shorter than the deflection 0.5
      {{0, 1}, 0, 30},      // asin(0.5)
      {{1, 0}, -90, -120},  // pointing right: to the other side
      {{-1, 0}, 90, 120},
  };
  adjust->Deflection = 0.5f;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.offset.x << "," << k.offset.y);
    adjust->SetCircle(k.offset);
    EXPECT_NEAR(Z(finger), k.finger, 1e-3);
    EXPECT_NEAR(Z(pen), k.pen, 1e-3);
    // The finger sits at minus the offset from the target, which is where the touch that made the
    // offset was.
    EXPECT_NEAR(finger->transform()->localPosition.x, -k.offset.x, 1e-5);
    EXPECT_NEAR(finger->transform()->localPosition.y, -k.offset.y, 1e-5);
    EXPECT_EQ(Stored(), k.offset);
    EXPECT_FLOAT_EQ(Offset::GetDeflection(), 0.5f);
  }
}

TEST_F(Calibration, TheStoredOffsetIsShownWhenTheScreenStarts) {
  Offset::WriteOffset({0, 1});
  PlayerPrefs::SetFloat("offsetdeflection", 2);  // the screen's own deflection wins
  // A second screen with nothing but its finger assigned: starting must cope with the other
  // references being null.
  GameObject* g = GameObject::Create("second");
  GameObject* f = GameObject::Create("Finger", g);
  auto* t = g->AddComponent<TouchAdjust>();
  t->Finger = f;
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(t->lastOffset, (Vector2{0, 1}));
  EXPECT_NEAR(f->transform()->localPosition.y, -1, 1e-5);
  // The stored 2 has been replaced by the screen's own value, so a deflection left in the store
  // does not survive a start.
  EXPECT_FLOAT_EQ(Offset::GetDeflection(), 0.5f);

  t->Deflection = 0.8f;
  t->FingerCircle({});
  // A failed check ends the test here, before the lines below use the pointer.
  ASSERT_TRUE(t->lr);
  // One point per degree from 0 to 360 with both ends included, so the last point falls on the
  // first and closes the ring.
  ASSERT_EQ(t->lr->positionCount(), 361);
  EXPECT_EQ(t->lr->GetPosition(0), t->lr->GetPosition(360));
  // The ring is drawn slightly inside the deflection: 0.76 for 0.8.
  EXPECT_NEAR(t->lr->GetPosition(90).magnitude(), 0.76f, 1e-5);
}

TEST_F(Calibration, BrokenStoredValuesReadAsUnset) {
  PlayerPrefs::SetFloat("offsetx", std::nanf(""));
  PlayerPrefs::SetFloat("offsety", INFINITY);
  PlayerPrefs::SetFloat("offsetdeflection", std::nanf(""));
  // NaN and infinity both fail to count as numbers. Let through, either would spread into every
  // point the offset is added to.
  EXPECT_EQ(Offset::ReadOffset(), (Vector2{0, 0}));
  EXPECT_FLOAT_EQ(Offset::GetDeflection(), 0.5f);
}

TEST_F(Calibration, TestStrokesCarryTheOffsetWeighMoreAndStayOutOfPlay) {
  PlayerPrefs::SetInt("useoffset", 0);  // only the level painter reads it
  Offset::WriteOffset({0, 1});
  Stroke({{-1, -3}, {0, -3}, {1, -3}});
  GameObject* line = painter->gameObject()->FindChild("Line");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->tag, "Line");
  // Touched at y = -3 and drawn at -2: this painter adds the offset although useoffset is 0.
  EXPECT_NEAR(painter->pointsList.front().y, -2, 1e-3);
  // 300 per unit over a length of 2. The level painter gives 12 for the same stroke, so the test
  // strokes weigh fifty times as much; the fixed mass of short strokes grows alike, from 18 to
  // 900.
  EXPECT_NEAR(line->GetComponent<Rigidbody2D>()->mass(), 600, 0.5f);
  for (auto& ch : line->children())
    if (ch->name == "Segment") {
      // The parent line carries the tag, but its segments do not.
      EXPECT_EQ(ch->tag, "Untagged");
    }
  EXPECT_EQ(painter->totalUsedInk, 0);
  EXPECT_FLOAT_EQ(painter->CalculateMass(0.2f), 900);
  EXPECT_EQ(PhysicsLinePainterAdjust::OffsetPen(), "redpen1");

  // Clean takes the strokes away.
  adjust->CleanArea();
  // The check comes after a frame, so the removal need not be immediate.
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(painter->gameObject()->FindChild("Line"));
}

TEST_F(Calibration, NoStrokeStartsInsideAnyCollider) {
  GameObject* z = GameObject::Create("zone");
  z->tag = "Trigger";  // a level's painter would start in here
  z->transform()->SetPosition({-3, -5, 0});
  auto* b = z->AddComponent<BoxCollider2D>();
  b->SetSize({2, 2});
  b->SetIsTrigger(true);
  engine_->RunFrames(1, engine_->fixedDeltaTime);
  struct Case {
    const char* name;
    Vector2 at;
  } cases[] = {{"the target", {0, 2.5f}}, {"a trigger zone", {-3, -6}}};
  Offset::WriteOffset({0, 1});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The point passed is the touch with the offset of 1 added: (0, 3.5) is within 0.8 of the
    // target's centre, and (-3, -5) is the middle of the zone.
    EXPECT_FALSE(painter->StartPainting({k.at.x, k.at.y + 1, 0}));
    EXPECT_FALSE(painter->gameObject()->FindChild("Line"));
  }
}

TEST_F(Calibration, TheLevelPainterAddsTheOffsetUnlessTheStoreSaysNot) {
  // Switched off so that it does not draw from the same touches as the level painter.
  painter->gameObject()->SetActive(false);
  Offset::WriteOffset({0, 1.2f});
  // A key that was never stored counts as on; an explicit 0 is what turns the offset off.
  struct Case {
    int useoffset;  // -1: never stored
    float y;
  } cases[] = {{-1, 1.2f}, {1, 1.2f}, {0, 0}};
  float y0 = -8;
  for (const Case& k : cases) {
    y0 += 2.5f;  // clear of the strokes before
    SCOPED_TRACE(k.useoffset);
    PlayerPrefs::DeleteKey("useoffset");
    if (k.useoffset >= 0) PlayerPrefs::SetInt("useoffset", k.useoffset);
    // A new painter for each case, made once the key is in place, so it starts with that case's
    // setting.
    GameObject* lv = GameObject::Create("level(Clone)");
    auto* p = lv->AddComponent<PhysicsLinePainter>();
    engine_->Frame(1.0 / 60);
    Stroke({{3, y0}, {4, y0}});
    ASSERT_FALSE(p->pointsList.empty());
    EXPECT_NEAR(p->pointsList.front().y, y0 + k.y, 1e-3);
    // The old painter has to be gone before the next case, or both would answer the same touches.
    Destroy(lv);
    engine_->Frame(1.0 / 60);
  }
}

}  // namespace
}  // namespace ib
