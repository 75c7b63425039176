// The girl: the meeting that wins or ends in tears, the boy falling through
// her, her debounced animation requests and her play area.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "platform/Log.h"
#include "ui/Screens.h"

namespace ib::test {
namespace {

using namespace piece;

// Plays out how the meeting with the girl is judged and how she reacts to falls, animation
// requests and leaving the area. Most tests enter a small level built from pieces, start play and
// step until the level reports its end, then compare stages_, the animator states and the face
// parameters. The end state comes first and its consequences, such as the stored star or the
// restart, follow later, so the tests look both right after the end and again after the delay. The
// debounce test instead sends requests straight to her Switch and needs no play.
class TheGirl : public ActorFixture {
 protected:
  // Gives null when the level has no girl. GirlIn does not check for that, so it may be used only
  // in levels that contain her.
  Animator* girlAnimator() const { return girl() ? girl()->_girlAnimator.get() : nullptr; }
  bool GirlIn(const char* state) const { return girlAnimator()->GetCurrentAnimatorStateInfo(0).IsName(state); }
  bool BoyIn(const char* state) const { return boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName(state); }
  // Tests the condition before each step, so a condition already true costs no step. After the
  // limit it is asked once more, so success on the very last step still counts.
  template <class F>
  bool StepUntil(F done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i) Step();
    return done();
  }
};

// Each case differs only in its flowers. The one at (0, 3) hangs above his path and stays
// unpicked, giving one of two, while an inactive flower at the same place is not needed and still
// wins.
TEST_F(TheGirl, MeetingWinsWithEveryFlowerAndEndsInTearsWithout) {
  struct Case {
    const char* name;
    std::vector<std::string> flowers;
    bool win;
  } cases[] = {
      {"two of two picked", {Flower("f1", -1.5f, -1.9f), Flower("f2", -0.5f, -1.9f)}, true},
      {"one of two picked", {Flower("f1", -1.5f, -1.9f), Flower("f2", 0, 3)}, false},
      {"no flowers", {}, true},
      {"an inactive flower is not needed", {Flower("f1", 0, 3, false)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stages_.clear();
    // Wipes what an earlier case stored, otherwise the star of a won case would spoil the check
    // for 0 in the next. The wipe removes testABKey too, so it is set again.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("testABKey", 0);
    std::vector<std::string> objects{Ground(-6, 6, -2.5f), Boy(-3, -1.9f), Girl(1.5f, -1.8f)};
    objects.insert(objects.end(), c.flowers.begin(), c.flowers.end());
    ASSERT_TRUE(Enter(objects));
    GameObject* heart = Find("girl/visual/heart");
    ASSERT_TRUE(heart);
    EXPECT_FALSE(heart->activeSelf());
    int entered = Entered();
    Play();
    ASSERT_TRUE(StepUntil([&] { return level()->GetEndState(); }, 300)) << "they never met";
    // Gives the animators a frame to enter the states requested at the meeting before they are
    // read.
    Frames(1);
    Renderer* boyFace = boyVisual()->biaoqing.get();
    Renderer* girlFace = girl()->biaoqing.get();
    Vector2 met = boyBody()->position();
    if (c.win) {
      EXPECT_TRUE(heart->activeSelf());
      EXPECT_TRUE(GirlIn("Happy"));
      // He runs towards +x here, which the state names call "Left".
      EXPECT_TRUE(BoyIn("HappyLeft"));
      EXPECT_EQ(Face(girlFace), (std::vector<float>{1, 0, 0, 0, 0, 0}));
      EXPECT_EQ(Face(boyFace), (std::vector<float>{1, 0, 0, 0, 0, 0}));
      EXPECT_EQ(stages_, std::vector<std::string>{"WIN"});
      EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 0) << "the win is stored 2.5 s later";
      // Passes the 2.5 s delay by a small margin. The star is read on both sides of it, 0 before
      // and at least 1 after.
      Seconds(2.6f);
      EXPECT_GE(DataMgr::GetLevelStar(0, 0), 1);
      EXPECT_EQ(Entered(), entered);
      EXPECT_LT(Vector2::Distance(boyBody()->position(), met), 1e-3f) << "everything stopped";
    } else {
      EXPECT_FALSE(heart->activeSelf());
      EXPECT_TRUE(GirlIn("Cry"));
      EXPECT_TRUE(BoyIn("CryLeft"));
      EXPECT_EQ(Face(girlFace), (std::vector<float>{1, 1, 0, 0, 0, 0})) << "tears";
      EXPECT_EQ(Face(boyFace), (std::vector<float>{1, 1, 0, 0, 0, 0}));
      EXPECT_TRUE(stages_.empty());
      Seconds(2.6f);
      EXPECT_EQ(stages_, std::vector<std::string>{"NOFLOWER"});
      // A few more frames would expose a second restart: the counter must stay at exactly one
      // above its value before play.
      Frames(3);
      EXPECT_EQ(Entered(), entered + 1) << "the level restarts once";
      EXPECT_EQ(stages_, std::vector<std::string>{"NOFLOWER"});
      EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 0);
    }
  }
}

TEST_F(TheGirl, TheBoyFallingOntoHerPassesThroughAndMeetsHerOnTheGround) {
  // Both stand at x 1.5 with him more than 4 units higher, so he comes down right on top of her.
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(1.5f, 2.5f), Girl(1.5f, -1.8f)}));
  Play();
  GirlBall* body = girlBody();
  ASSERT_TRUE(StepUntil([&] { return !body->_ballCollider->enabled(); }, 200)) << "her collider stays";
  EXPECT_FALSE(level()->GetEndState()) << "no meeting while he drops";
  // With her collider off nothing would hold her on the ground, so the body has to be frozen
  // completely. Her position is kept to compare after the landing.
  EXPECT_EQ(body->_rigi->constraints(), RigidbodyConstraints2D::FreezeAll);
  Vector2 at = body->_rigi->position();
  // He lands on the ground where she stands, gets up, and only then meets her.
  ASSERT_TRUE(StepUntil([&] { return level()->GetEndState(); }, 300));
  // On this ground the boy is otherwise placed at y -1.9, so a height below -1.5 shows that he
  // reached the ground instead of resting on her.
  EXPECT_LT(boyBody()->position().y, -1.5f);
  EXPECT_FALSE(BoyEvent::IsDrop());
  EXPECT_EQ(stages_, std::vector<std::string>{"WIN"});
  EXPECT_LT(Vector2::Distance(body->_rigi->position(), at), 1e-3f) << "she stayed where she was";
}

TEST_F(TheGirl, IdleShakeAndDropTakeEffectOnlyWhenAskedTwiceInARow) {
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Girl(1.5f, -1.8f)}));
  Switch* g = girl();
  Renderer* face = g->biaoqing.get();
  // Runs one frame after each request, so the animator has changed state, or not, before the
  // checks read it. Two calls are therefore two requests on separate frames.
  auto ask = [&](EAnimation_GIRL a, bool force = false) {
    g->PlayGirlAnim(a, force);
    Frames(1);
  };
  const std::vector<float> neutral{0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GirlIn("Idle"));
  ask(EAnimation_GIRL::Drop);
  EXPECT_TRUE(GirlIn("Idle")) << "a first Drop only records the request";
  EXPECT_EQ(g->lastAnim, EAnimation_GIRL::Drop);
  EXPECT_EQ(Face(face), neutral);
  ask(EAnimation_GIRL::Drop);
  EXPECT_TRUE(GirlIn("Drop"));
  EXPECT_EQ(Face(face), (std::vector<float>{0, 0, 0, 0, 1, 0}));
  // Back to Idle after a drop: the first request records it and marks the drop.
  ask(EAnimation_GIRL::Idle);
  EXPECT_TRUE(GirlIn("Drop"));
  EXPECT_TRUE(g->idleafterdrop);
  ask(EAnimation_GIRL::Idle);
  EXPECT_TRUE(GirlIn("Idle"));
  EXPECT_EQ(Face(face), (std::vector<float>{0, 0, 0, 0, 1, 1})) << "out of breath after the drop";
  // Forced requests and the others play at once.
  ask(EAnimation_GIRL::Shake, true);
  EXPECT_TRUE(GirlIn("Shake"));
  ask(EAnimation_GIRL::TanZuo);
  EXPECT_TRUE(GirlIn("Tanzuo"));
  EXPECT_EQ(Face(face), (std::vector<float>{1, 1, 1, 0, 0, 0}));
  // A request already playing leaves the face alone.
  face->material()->SetFloat("_c_d", 0);
  ask(EAnimation_GIRL::TanZuo);
  EXPECT_EQ(face->material()->GetFloat("_c_d"), 0);
  // A request she has no animation for is refused with an error.
  LogCapture log;
  ask(EAnimation_GIRL::HaQian);
  EXPECT_TRUE(log.Has(LogLevel::Error, "HaQian"));
  // The refused request must not be recorded either, or it would count as the last one when the
  // next request is compared.
  EXPECT_EQ(g->lastAnim, EAnimation_GIRL::TanZuo);
  EXPECT_TRUE(GirlIn("Tanzuo"));
}

TEST_F(TheGirl, LeavingThePlayAreaLosesWithoutTheBlackTransition) {
  struct Case {
    float x, y;
    bool lost;
  } cases[] = {{7.6f, 0, true},  {-7.6f, 0, true}, {0, -12.1f, true},
               {0, 12.1f, true}, {7.4f, 0, false}, {0, -11.9f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    stages_.clear();
    ASSERT_TRUE(Enter({Girl(0, 0)}));
    UIMgr* ui = LoadScreens(Controller());
    ASSERT_TRUE(ui);
    int entered = Entered();
    Play();
    girlBody()->_rigi->SetPosition(Vector2(c.x, c.y));
    // Without gravity and speed she stays where she was put during the step. Otherwise a position
    // just inside, such as y -11.9, could drift over the border.
    girlBody()->_rigi->SetGravityScale(0);
    girlBody()->_rigi->SetVelocity(Vector2(0, 0));
    Step();
    EXPECT_EQ(level()->GetEndState(), c.lost);
    bool covered = false;
    // Looks at the black screen before every one of the 36 frames, because a cover shown briefly
    // would be missed by a single look at the end.
    for (int f = 0; f < 36; ++f, Frames(1)) covered = covered || ui->black->gameObject()->activeSelf();
    EXPECT_EQ(stages_, c.lost ? std::vector<std::string>{"FALLDOWN"} : std::vector<std::string>{});
    EXPECT_EQ(Entered(), entered + (c.lost ? 1 : 0));
    EXPECT_FALSE(covered);
  }
}

// The rock has the tag and a collider but none of the boy's components, and it starts right above
// her. The tag alone must not be taken for a meeting.
TEST_F(TheGirl, APlayerTaggedBodyWithoutTheBoyDoesNotEndTheLevel) {
  std::string impostor =
      "{\"name\": \"rock\", \"tag\": \"Player\", \"position\": [-1, 0], \"components\": ["
      "{\"type\": \"Rigidbody2D\"}, {\"type\": \"CircleCollider2D\", \"radius\": 0.3}]}";
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Girl(-1, -1.8f), impostor}));
  Play();
  Seconds(1);
  EXPECT_FALSE(level()->GetEndState());
  EXPECT_TRUE(stages_.empty());
}

}  // namespace
}  // namespace ib::test
