// The line painter: where strokes may start and pass, ink, masses, hints.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "actors/TriggerBase.h"
#include "common/GameWorld.h"
#include "drawing/Intersect.h"
#include "drawing/PhysicsLinePainter.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/UIGraphic.h"
#include "ui/Screens.h"

namespace ib {
namespace {

// Puts a single painter on an otherwise empty level and drives it with touches, one event a frame.
// Tests then look at the painter's public state, such as its points and ink, and at the objects it
// builds under the level: a Line holds the finished stroke, a TempLine the preview of a blocked
// one, a Prompt the hint.
class Painter : public test::GameWorld {
 protected:
  // The line material and the pen come from the game's assets.
  Painter() : GameWorld(Assets::Game) {}

  void SetUp() override {
    GameWorld::SetUp();
    // The hint record used further down, Prompt/test.txt, goes by this name without its "(Clone)"
    // ending.
    level = GameObject::Create("test(Clone)");
    painter = level->AddComponent<PhysicsLinePainter>();
    // Lets the painter start before any touch arrives.
    engine_->Frame(1.0 / 60);
  }

  // Screen pixels for a world point, undoing the painter's small tip shift.
  Vector2 Screen(Vector2 w) {
    Vector3 s = Camera::main()->WorldToScreenPoint(Vector3(w));
    return Vector2(s) - Vector2{-1.05f, 1.05f};
  }
  void Finger(InputEvent::Type t, Vector2 world) {
    InputEvent e{};
    e.type = t;
    e.finger = 0;
    e.position = Screen(world);
    Input::Push(e);
    // Without a frame per event, several moves would reach the painter in one go and the point
    // counts below would not hold.
    engine_->Frame(1.0 / 60);
  }
  // A finger down at the first point, one point a frame, up at the last.
  void Stroke(const std::vector<Vector2>& pts, bool lift = true) {
    Finger(InputEvent::FingerDown, pts.front());
    for (size_t i = 1; i < pts.size(); ++i) Finger(InputEvent::FingerMove, pts[i]);
    // With lift false the stroke stays open, so a test can look at the preview or add segments by
    // hand.
    if (lift) Finger(InputEvent::FingerUp, pts.back());
  }
  GameObject* Wall(Vector2 at, Vector2 size, bool trigger = false, const char* tag = "Untagged") {
    GameObject* g = GameObject::Create("wall");
    g->tag = tag;
    g->transform()->SetPosition(Vector3(at));
    auto* b = g->AddComponent<BoxCollider2D>();
    b->SetSize(size);
    b->SetIsTrigger(trigger);
    return g;
  }
  // Counts at any depth below the level, since segments hang under lines and not directly under
  // the level.
  int Count(const std::string& name) {
    int n = 0;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
      n += g->name == name ? 1 : 0;
      for (auto& c : g->children()) walk(c.get());
    };
    walk(level);
    return n;
  }

  GameObject* level = nullptr;
  PhysicsLinePainter* painter = nullptr;
};

TEST_F(Painter, AStrokeBecomesOneFallingBodyOfSegments) {
  Stroke({{-1, 0}, {0, 0}, {1, 0}});
  // Three points make two pieces, and each piece brings one SubLine and one Segment.
  ASSERT_EQ(Count("Line"), 1);
  EXPECT_EQ(Count("SubLine"), 2);
  EXPECT_EQ(Count("Segment"), 2);
  GameObject* line = level->FindChild("Line");
  EXPECT_EQ(line->tag, "Line");
  auto* body = line->GetComponent<Rigidbody2D>();
  EXPECT_NEAR(body->mass(), 12, 1e-3);  // 6 x length 2
  EXPECT_FLOAT_EQ(body->gravityScale, 1);
  // A finished stroke has to collide with the scene, so all its boxes must be switched on by now.
  for (auto* box : line->GetComponentsInChildren<BoxCollider2D>()) EXPECT_TRUE(box->enabled());
  // Ink is ten per unit of length: 10 x 2 = 20.
  EXPECT_NEAR(painter->totalUsedInk, 20, 1e-3);
  EXPECT_EQ(painter->GetTotalUsedInk(), 20);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);  // slow motion only while drawing
  float y0 = line->transform()->position().y;
  engine_->RunFrames(30);
  EXPECT_LT(line->transform()->position().y, y0 - 0.1f);  // it falls
}

TEST_F(Painter, ShortStrokesAndTapsWeighEighteen) {
  Stroke({{0, 0}, {0.4f, 0}});
  // At six per unit this stroke of 0.4 would weigh just 2.4. Short strokes get a fixed 18 instead,
  // more than the 12 of a line of length 2.
  EXPECT_FLOAT_EQ(level->FindChild("Line")->GetComponent<Rigidbody2D>()->mass(), 18);
  EXPECT_FLOAT_EQ(painter->CalculateMass(0.4f), 18);
  EXPECT_FLOAT_EQ(painter->CalculateMass(2), 12);
  // A tap: one point, no segment, still a body.
  Stroke({{3, 3}});
  EXPECT_EQ(Count("Line"), 2);
  // The one segment belongs to the first stroke; the tap added a Line but no segment.
  EXPECT_EQ(Count("Segment"), 1);
  EXPECT_TRUE(painter->reportedFirstLine);
}

TEST_F(Painter, StartsAreRefusedInsideSolidsButNotInsideTriggerZones) {
  // Covers -1 to 1 on both axes, so the touch at 0 and the move to 0.2 are both inside.
  Wall({0, 0}, {2, 2});
  Finger(InputEvent::FingerDown, {0, 0});
  Finger(InputEvent::FingerMove, {0.2f, 0});
  EXPECT_EQ(Count("Line"), 0);
  // Moving on into free space starts the stroke there.
  Finger(InputEvent::FingerMove, {3, 0});
  Finger(InputEvent::FingerMove, {3.5f, 0});
  EXPECT_EQ(Count("Line"), 1);
  // The stroke begins at the first free point. The refused start at 0 is not remembered, so no
  // line is drawn out of the wall.
  EXPECT_NEAR(painter->pointsList.front().x, 3, 1e-4);
  Finger(InputEvent::FingerUp, {3.5f, 0});

  // A zone of the same size, but a trigger: the stroke starts at its centre and is accepted.
  Wall({-3, -3}, {2, 2}, true, "Trigger");
  Stroke({{-3, -3}, {-2.5f, -3}});
  EXPECT_EQ(Count("Line"), 2);
}

TEST_F(Painter, WallsStopTheStrokeWithAGreyPreviewAndOrdinaryTriggersDoNot) {
  // Spans x from -0.1 to 0.1, so the step from -0.5 to 0.5 has to cross it.
  Wall({0, 0}, {0.2f, 4});
  Stroke({{-1, 0}, {-0.5f, 0}, {0.5f, 0}}, false);
  // The point beyond the wall is not added; the stroke waits at -0.5.
  EXPECT_EQ(painter->pointsList.size(), 2u);
  ASSERT_EQ(Count("TempLine"), 1);
  // The preview's far end follows the finger, although the stroke itself has stopped.
  EXPECT_NEAR(painter->tempLine->GetPosition(1).x, 0.5f, 1e-4);
  Finger(InputEvent::FingerMove, {-0.3f, 0.5f});  // back into reach
  EXPECT_EQ(Count("TempLine"), 0);
  EXPECT_EQ(painter->pointsList.size(), 3u);
  Finger(InputEvent::FingerUp, {-0.3f, 0.5f});

  // Without a TriggerBase the tag decides, and "Finish" stops the stroke. With one, CantContact
  // decides and the tag no longer counts, so the last case passes in spite of its "Finish".
  struct Case {
    const char* tag;
    bool withBase, cantContact, passes;
  } cases[] = {{"Untagged", false, false, true},
               {"Finish", false, false, false},
               {"Untagged", true, true, false},
               {"Finish", true, false, true}};
  float y = -9;  // clear of the wall above
  for (const Case& c : cases) {
    GameObject* t = Wall({0, y}, {0.2f, 1}, true, c.tag);
    if (c.withBase) t->AddComponent<TriggerBase>()->CantContact = c.cantContact;
    t->tag = c.tag;  // a trigger base tags its object; the case decides the tag
    Stroke({{-1, y}, {1, y}});
    // Two points when the stroke got through, one when it stopped at the trigger.
    EXPECT_EQ(painter->pointsList.size(), c.passes ? 2u : 1u) << c.tag << " base " << c.withBase;
    // The triggers are 1 high, so steps of 1.5 leave a gap of 0.5 between neighbouring cases.
    y += 1.5f;
  }
}

TEST_F(Painter, FinishedLinesBlockNewStrokes) {
  Stroke({{0, -2}, {0, 2}});
  GameObject* line = level->FindChild("Line");  // hold it still where it was drawn
  // Gravity alone is not enough: the line may have begun to fall in the frame that finished it, so
  // its velocity is cleared as well.
  line->GetComponent<Rigidbody2D>()->SetGravityScale(0);
  line->GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
  Stroke({{-1, 0}, {1, 0}});
  // The crossing stroke keeps its first point and is stopped by the line at x = 0.
  EXPECT_EQ(painter->pointsList.size(), 1u);
}

TEST_F(Painter, InkIsReportedWhenItsWholePartChanges) {
  // The report reaches the in-level view's ink bar through the controller.
  GameHooks::Reset();
  // A bare controller (no configurations: it logs that and enters no level).
  auto* c = GameObject::Create("GameController")->AddComponent<GameController>();
  UIMgr* ui = test::LoadScreens(c);
  ASSERT_TRUE(ui && ui->gameView);
  GameObject* budget = GameObject::Create("budget");
  // Switched off before the Level is added: it is here to supply the ink budget.
  budget->SetActive(false);
  Level* lvl = budget->AddComponent<Level>();
  // With a budget of 100 the bar shows the rest as a percentage: 13 whole units used leave 87%.
  lvl->ink3 = 100;
  c->SetLevel(lvl);
  Text* percent = ui->gameView->txtPenValue.get();
  // Left open, because AddColliderToLine needs a current line to add its segment to.
  Stroke({{-3, 5}, {-2, 5}}, false);
  // 9.8 + 3.5 reports 13; 10.0 + 0.05 crosses no whole number and reports nothing.
  percent->text = "-";
  painter->totalUsedInk = 9.8f;
  // Length 0.35 at ten per unit is 3.5 ink, which takes 9.8 to 13.3.
  painter->AddColliderToLine({0, 0, 0}, {0.35f, 0, 0});
  EXPECT_EQ(percent->text, "87%");
  EXPECT_NEAR(painter->totalUsedInk, 13.3f, 1e-4);
  // The dash is a marker: if it is still there afterwards, nothing was reported.
  percent->text = "-";
  painter->totalUsedInk = 10.0f;
  painter->AddColliderToLine({0, 0, 0}, {0.005f, 0, 0});
  EXPECT_EQ(percent->text, "-");
  Finger(InputEvent::FingerUp, {-2, 5});
  GameHooks::Reset();
}

TEST_F(Painter, BrokenAndFarPointsKeepTheInkFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), L = PhysicsLinePainter::kPointLimit;
  // Each draw leaves its stroke open for the checks in the loop. The expected ink is ten per unit
  // of the length that remains after bad points are dropped and far ones are held at L.
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Vector2> points;  // of the stroke
    float ink;
  };
  const Case cases[] = {
      {"a touch with no position is no point",
       [&] {
         Finger(InputEvent::FingerDown, {0, 0});
         // Built by hand instead of with Finger, so the NaN reaches the painter as it is. The
         // point is skipped, and the stroke runs straight from 0 to 1.
         InputEvent e{};
         e.type = InputEvent::FingerMove;
         e.position = {nan, 10};
         Input::Push(e);
         engine_->Frame(1.0 / 60);
         Finger(InputEvent::FingerMove, {1, 0});
       },
       {{0, 0}, {1, 0}},
       10},
      {"a calibration offset that is not a number counts as none",
       [&] {
         PlayerPrefs::SetFloat("offsetx", nan);
         // Set directly, as the painter started long before the key was written.
         painter->useOffset = true;
         Stroke({{0, 0}, {1, 0}}, false);
       },
       {{0, 0}, {1, 0}},
       10},
      {"a far point stops at the limit",
       [&] {
         Stroke({{0, 0}, {1e30f, 0}}, false);
       },
       {{0, 0}, {L, 0}},
       10 * L},
      {"segments given far or broken ends",
       [&] {
         Stroke({{0, 0}}, false);
         // The broken end counts as 0 and the far one is held at -L, so the segment is L long. The
         // next call has no length and must add no ink and no undefined angle.
         painter->AddColliderToLine({nan, 0, 0}, {-3e38f, 0, 0});
         painter->AddColliderToLine({0, 0, 0}, {0, 0, 0});
       },
       {{0, 0}},
       10 * L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left behind: the broken offset, the switch that applies it, and
    // the ink.
    PlayerPrefs::DeleteAll();
    painter->useOffset = false;
    painter->totalUsedInk = 0;
    c.draw();
    ASSERT_TRUE(painter->isPainting);
    ASSERT_EQ(painter->pointsList.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i)
      EXPECT_LT(Vector2::Distance(painter->pointsList[i], c.points[i]), 1e-4f) << i;
    // The tolerance is relative, since the expected ink runs from 10 up to ten times the point
    // limit.
    EXPECT_NEAR(painter->totalUsedInk, c.ink, 1e-3f * c.ink);
    // Looks at inactive objects too. A single NaN in a transform would pass on to whatever is
    // placed relative to it.
    for (auto* t : painter->line->gameObject()->GetComponentsInChildren<Transform>(true)) {
      EXPECT_TRUE(std::isfinite(t->position().x) && std::isfinite(t->position().y));
      EXPECT_TRUE(std::isfinite(t->eulerAngles().z));
    }
    Finger(InputEvent::FingerUp, {0, 0});
    // Removed at once, since a finished line would block the next case's stroke, which starts at
    // the same point.
    DestroyImmediate(level->FindChild("Line"));
  }

  // Whole ink past the int range saturates; the stars then never wrap round.
  const std::pair<float, int> whole[] = {
      {12.9f, 12}, {2147483520.0f, 2147483520}, {3e9f, INT_MAX}, {INFINITY, INT_MAX}, {nan, 0}, {-3e9f, INT_MIN}};
  // Ink is cut down to its whole part, 12.9 to 12. Converting a float outside the int range is
  // undefined in C++, so such values end at INT_MAX or INT_MIN and NaN becomes 0. 2147483520 is
  // the largest float that still fits.
  for (auto [ink, expected] : whole) {
    painter->totalUsedInk = ink;
    EXPECT_EQ(painter->GetTotalUsedInk(), expected) << ink;
  }
  Level* lv = GameObject::Create("level")->AddComponent<Level>();
  lv->ink3 = -100;  // authored oddly: no ink left at all
  // As a plain int difference, -100 - INT_MAX would wrap to a large positive number and earn the
  // best rating.
  EXPECT_EQ(lv->StarsForInk(INT_MAX), 1);
  lv->ink3 = INT_MAX;
  // The opposite end: INT_MAX - INT_MIN would wrap to -1 and cost the player stars.
  EXPECT_EQ(lv->StarsForInk(INT_MIN), 3);
}

TEST_F(Painter, PausingWhileDrawingEndsTheStrokeAndStaysPaused) {
  Stroke({{-1, 0}, {0, 0}}, false);
  EXPECT_TRUE(painter->isPainting);
  // Pausing sets the scale to zero while the painter has its own slow motion running. Ending the
  // stroke normally puts the scale back to 1, which here would undo the pause.
  Time::SetTimeScale(0);
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(painter->isPainting);
  EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(Painter, SegmentAnglesFollowTheSlope) {
  EXPECT_NEAR(PhysicsLinePainter::SegmentAngle({0, 0, 0}, {1, 1, 0}), 45, 1e-4);
  // A rise to the left gives -45 and not 135: a segment looks the same either way round, so just
  // its slope matters.
  EXPECT_NEAR(PhysicsLinePainter::SegmentAngle({0, 0, 0}, {-1, 1, 0}), -45, 1e-4);  // rises to the left
  EXPECT_NEAR(PhysicsLinePainter::SegmentAngle({0, 0, 0}, {1, -1, 0}), -45, 1e-4);  // falls to the right
  // Vertical, with no width to divide by, comes out as a clean 90.
  EXPECT_NEAR(PhysicsLinePainter::SegmentAngle({0, 0, 0}, {0, 2, 0}), 90, 1e-4);
}

TEST(PainterPrompt, RecordsSkipEmptyPiecesAndBadPoints) {
  // "@@" separates strokes and "#" separates points. What stands before a stroke's first "#" is
  // not a point, so the first stroke has two points and the second three.
  auto s = PhysicsLinePainter::ParsePrompt("#0,0#1,1@@#0,0#1,0#2,0");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].points.size(), 2u);
  EXPECT_EQ(s[1].points.size(), 3u);
  EXPECT_EQ(s[1].points[2], (Vector3{2, 0, 0}));

  // One stroke "x#1,1#FIELD": the field's point, and whether it is readable.
  const float L = PhysicsLinePainter::kPointLimit;
  // A field must be exactly two finite numbers. 1e39 is too large for a float and counts as
  // unreadable, while 1e30 fits and is held at the limit.
  struct Case {
    const char* field;
    Vector3 point;
    bool valid;
  } cases[] = {
      {"oops", {}, false},
      {"nan,0", {}, false},
      {"0,inf", {}, false},
      {"1e39,0", {}, false},
      {"-INFINITY,1", {}, false},
      {"1,", {}, false},
      {",1", {}, false},
      {"1,2,3", {}, false},
      {"", {}, false},
      {"1e30,5", {L, 5, 0}, true},
      {"-3e38,-150", {-L, -L, 0}, true},
      {"2.5,-4", {2.5f, -4, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto bad = PhysicsLinePainter::ParsePrompt(std::string("x#1,1#") + c.field);
    ASSERT_EQ(bad.size(), 1u);
    // An unreadable field, even an empty one, keeps its place in the list, so the points and their
    // valid flags stay in step.
    ASSERT_EQ(bad[0].points.size(), 2u);
    EXPECT_EQ(bad[0].points[1], c.point);
    EXPECT_EQ(bad[0].valid[1], c.valid);
  }
}

TEST(PainterPrompt, LineIntersection) {
  // The arguments are the two ends of one segment, then the two ends of the other. These diagonals
  // cross at (1, 1).
  EXPECT_TRUE(Intersect::CheckLineIntersection(0, 0, 2, 2, 0, 2, 2, 0));
  EXPECT_FALSE(Intersect::CheckLineIntersection(0, 0, 1, 1, 2, 2, 3, 3));  // collinear
  EXPECT_FALSE(Intersect::CheckLineIntersection(0, 0, 1, 0, 0, 1, 1, 1));  // parallel
  // Extended, the two lines would meet at (1.5, 1.5), past the end of both segments, so this is no
  // crossing.
  EXPECT_FALSE(Intersect::CheckLineIntersection(0, 0, 1, 1, 3, 0, 2, 1));  // apart
}

TEST_F(Painter, AHintIsTakenUpByACrossingStrokeAndDroppedOtherwise) {
  // Two strokes of three points each, so the hint has four segments and four boxes in all.
  files_["Prompt/test.txt"] = "#-1,0#0,0#1,0@@#3,-1#3,0#3,1";
  painter->CreatePrompt(0, 0);
  GameObject* prompt = level->FindChild("Prompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(painter->linelist.size(), 2u);
  EXPECT_TRUE(painter->promtWaitCollide);
  // While it waits, the hint must not be solid, or it would stop the very stroke that is meant to
  // cross it.
  for (auto* b : prompt->GetComponentsInChildren<BoxCollider2D>(true)) EXPECT_FALSE(b->enabled());

  Stroke({{0.5f, -1}, {0.5f, 1}});  // crosses the first hint stroke
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(painter->promtWaitCollide);
  EXPECT_EQ(level->FindChild("Line"), nullptr);  // the player's stroke gave way to the hint
  ASSERT_NE(level->FindChild("Prompt"), nullptr);
  auto boxes = prompt->GetComponentsInChildren<BoxCollider2D>(true);
  EXPECT_EQ(boxes.size(), 4u);
  // Once taken up, the hint takes part in the scene like a drawn line.
  for (auto* b : boxes) EXPECT_TRUE(b->enabled());
  // The stroke was 2 long, worth about 20 ink. Dropping its line does not give that back.
  EXPECT_GT(painter->totalUsedInk, 19);  // its ink stays counted

  painter->CreatePrompt(0, 0);
  // A miss ends the waiting as well, so the hint has one stroke in which to be taken up.
  Stroke({{-4, 4}, {-3, 4}});  // misses
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(painter->promtWaitCollide);
}

TEST_F(Painter, AMissingHintRecordIsLogged) {
  LogCapture log;
  // No record was put into files_ here. The call has to log and return without leaving a
  // half-built Prompt under the level.
  painter->CreatePrompt(0, 0);
  EXPECT_TRUE(log.Has(LogLevel::Error, "请先记录此关的提示"));
  EXPECT_EQ(level->FindChild("Prompt"), nullptr);
}

}  // namespace
}  // namespace ib
