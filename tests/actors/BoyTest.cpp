// The boy: frozen until play, running by force, turning at walls and when
// stuck, falling and landing, leaving the screen and touching deadly things.
#include <gtest/gtest.h>

#include <cmath>

#include "ActorFixture.h"
#include "actors/Parabola.h"
#include "actors/TriggerBase.h"
#include "platform/Log.h"
#include "ui/Screens.h"

namespace ib::test {
namespace {

using namespace piece;
namespace RC = RigidbodyConstraints2D;

class TheBoy : public ActorFixture {
 protected:
  /// Runs physics steps until `done` holds (at most `limit` steps); the steps taken, or -1.
  template <class F>
  int StepUntil(F done, int limit = 600) {
    // The condition is tested before each step, so 0 means that it held from the start. The test
    // after the loop covers the last step, which returns `limit`.
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      Step();
    }
    return done() ? limit : -1;
  }
};

TEST_F(TheBoy, StaysFrozenBeforeTheFirstStrokeThenRunsAtWalkingSpeed) {
  // His centre starts 0.6 above the ground's top at -2.5, so he rests on it instead of dropping
  // in.
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-4, -1.9f)}));
  Rigidbody2D* body = boyBody();
  ASSERT_TRUE(body);
  Vector2 start = body->position();
  Seconds(1.5f);
  EXPECT_LT(Vector2::Distance(body->position(), start), 1e-4f);
  // Masked, because other constraint bits may be set as well.
  EXPECT_EQ(body->constraints() & RC::FreezePosition, RC::FreezePosition);
  EXPECT_TRUE(stages_.empty());

  Play();
  Seconds(2);  // up to speed
  float x0 = body->position().x;
  Seconds(2);
  // The average over the second pair of seconds, which leaves the run-up out. At about 2 units a
  // second he gets from -4 to less than 4, well before the ground ends at 6.
  float speed = (body->position().x - x0) / 2;
  EXPECT_GT(speed, 1.5f);
  EXPECT_LT(speed, 2.5f);
  EXPECT_FALSE(level()->GetEndState());
  // The visual follows the body and plays the run cycle towards +x.
  EXPECT_NEAR(boyVisual()->transform()->position().x, body->position().x, 0.05f);
  // The run states are named against the direction of travel: towards +x the state is RunLeft and
  // Foward is -1, and after a turn they are RunRight and 1.
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("RunLeft"));
  EXPECT_EQ(boyAnimator()->GetFloat("Foward"), -1);
}

TEST_F(TheBoy, OutsideTheScreenHeLosesAtOnceEvenBeforePlay) {
  struct Case {
    const char* where;
    float x, y;
  } cases[] = {{"below the bottom edge", 0, -9.8f}, {"past the left edge", -5.4f, 0}, {"past the right edge", 5.4f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The list gathers reasons over the whole test, so each case starts it afresh.
    stages_.clear();
    ASSERT_TRUE(Enter({Boy(c.x, c.y)}));
    int entered = Entered();
    // A single step without Play is enough to end the level. The reason is recorded later, between
    // 0.4 and 0.7 seconds after the loss.
    Step();
    EXPECT_TRUE(level()->GetEndState());
    Seconds(0.4f);
    EXPECT_TRUE(stages_.empty());
    Seconds(0.3f);
    EXPECT_EQ(stages_, std::vector<std::string>{"FALLDOWN"});
    EXPECT_EQ(Entered(), entered + 1) << "the level restarts";
  }
}

TEST_F(TheBoy, ScreenEdgeTestedIsTheOneOnHisSideOfTheCentre) {
  ASSERT_TRUE(Enter({Boy(0, 0)}));
  Ball* b = ball();
  // The camera moved left so that the screen's right edge lies just right of x = 0:
  // a body at x = 0 is tested against the far left edge and stays in.
  float halfWidth = camera_->orthographicSize * camera_->aspect();
  camera_->transform()->localPosition = Vector3(-halfWidth + 0.15f, 0, -10);
  struct Case {
    float x;
    bool out;
  } cases[] = {{0.0f, false}, {0.01f, true}, {-0.2f, false}};
  for (const Case& c : cases) {
    b->transform()->SetPosition(Vector3(c.x, 0, 0));
    EXPECT_EQ(b->CheckOutScreen(), c.out) << "x = " << c.x;
  }
  // With the left edge just left of x = 0, a body at x = 0 is out.
  camera_->transform()->localPosition = Vector3(halfWidth - 0.15f, 0, -10);
  b->transform()->SetPosition(Vector3(0, 0, 0));
  EXPECT_TRUE(b->CheckOutScreen()) << "x = 0 within half a unit of the left edge";
  // No check against the top edge.
  camera_->transform()->localPosition = Vector3(0, 0, -10);
  b->transform()->SetPosition(Vector3(0, 11, 0));
  EXPECT_FALSE(b->CheckOutScreen());
}

TEST_F(TheBoy, WallsTurnHimButLinesFlowersAndCharactersDoNot) {
  ASSERT_TRUE(Enter({Boy(0, 0)}));
  GameObject* root = level()->gameObject();
  // The colliders are handed straight to the static checks, so neither positions nor physics steps
  // matter here.
  auto wall = [&](const std::string& tag, bool trigger) {
    GameObject* g = GameObject::Create("wall", root);
    g->tag = tag;
    auto* c = g->AddComponent<BoxCollider2D>();
    c->isTrigger = trigger;
    return static_cast<Collider2D*>(c);
  };
  struct Case {
    std::string tag;
    bool trigger, turns;
  } cases[] = {{"Untagged", false, true}, {"Respawn", false, true}, {"Untagged", true, false}, {"Line", false, false},
               {"Flower", false, false},  {"Player", false, false}, {"Finish", false, false},  {"Ball", false, false},
               {"Trigger", false, false}, {"vase", false, false}};
  for (const Case& c : cases) {
    std::vector<Collider2D*> area{wall(c.tag, c.trigger)};
    EXPECT_EQ(Ball::Canturn(area), c.turns) << c.tag << (c.trigger ? " trigger" : "");
    // HasCollider looks only for something solid, whatever its tag; Canturn refuses the listed
    // tags on top of that.
    EXPECT_EQ(Ball::HasCollider(area), !c.trigger);
  }
  EXPECT_FALSE(Ball::Canturn({}));
  EXPECT_TRUE(Ball::Canturn({wall("Line", false), wall("Untagged", false)})) << "one wall among lines is enough";
}

TEST_F(TheBoy, TurnsBeforeAWallButPressesAgainstAnUprightLineUntilStuck) {
  struct Case {
    const char* tag;
    bool early;
  } cases[] = {{"Untagged", true}, {"Line", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The wall is 1 wide around x = 1.5, so its near face is at x = 1. The bounds below are
    // distances from that face.
    ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-2, -1.9f), Box("wall", 1.5f, -1, 1, 3, c.tag)}));
    Play();
    // Fetched anew in each case, since entering a level replaces the boy of the previous one.
    Ball* b = ball();
    float playStart = Time::time();
    // He starts with a force towards +x, so a negative one marks the moment of the turn.
    int steps = StepUntil([&] { return b->_cf->force.x < 0; }, 400);
    ASSERT_GE(steps, 0) << "he never turned";
    float x = boyBody()->position().x;
    if (c.early) {
      // The authored wall box reaches 0.75 ahead, past his radius: he turns short of the wall.
      EXPECT_LT(x, 1.0f - 0.6f);
      EXPECT_GT(x, 1.0f - 0.8f);
    } else {
      // He comes closer than 0.65 to the face, whereas the wall box would have turned him about
      // 0.75 away.
      EXPECT_GT(x, 1.0f - 0.65f) << "he reached the line";
      EXPECT_GT(Time::time() - playStart, 1.0f) << "only the stuck rule turns him";
    }
    // A turn holds him for 0.2 s, then he runs back and the state machine turns him round.
    EXPECT_TRUE(b->turnAni);
    EXPECT_EQ(boyBody()->constraints(), RC::FreezePositionX);
    Seconds(0.3f);
    EXPECT_FALSE(b->turnAni);
    EXPECT_EQ(boyBody()->constraints(), RC::None);
    EXPECT_EQ(boyAnimator()->GetFloat("Foward"), 1);
    Seconds(1.2f);
    EXPECT_LT(boyBody()->position().x, x - 0.5f) << "he runs back";
    EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("RunRight"));
  }
}

TEST_F(TheBoy, RunsOffALedgeFallsAndLandsThenRunsOn) {
  // The upper ground ends at x = 0 with its top at -2.5 and the lower top is at -6.5, which gives
  // the fall of 4 units.
  ASSERT_TRUE(Enter({Ground(-6, 0, -2.5f, "upper"), Ground(-6, 6, -6.5f, "lower"), Boy(-1.5f, -1.9f)}));
  Play();
  Ball* b = ball();
  Rigidbody2D* body = boyBody();
  // Off the edge the run force stops and most of his speed goes.
  Vector2 before, now;
  // The condition runs once before each step and shifts the samples, so at the end `before` holds
  // the speed one step before the force was found off and `now` the speed after it.
  int steps = StepUntil([&] {
    before = now;
    now = body->velocity();
    return !b->_cf->enabled();
  });
  ASSERT_GT(steps, 0);
  EXPECT_GT(before.x, 1.0f);
  EXPECT_LT(now.x, before.x * 0.2f);
  EXPECT_EQ(body->drag, 0);
  ASSERT_GE(StepUntil([&] { return b->dropAni; }, 50), 0);
  // The flags change in physics steps; the animator needs a frame to follow them.
  Frames(1);
  EXPECT_TRUE(BoyEvent::IsDrop());
  // Either state will do, as the opening of the fall may already have passed into its loop.
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Drop.DropBegLeft") ||
              boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Drop.DropIngLeft"));
  // Landing: the landing pose with the blend value of the fall, x held.
  ASSERT_GE(StepUntil([&] { return b->droping; }, 200), 0);
  EXPECT_FALSE(b->dropAni);
  EXPECT_EQ(body->constraints(), RC::FreezePositionX);
  EXPECT_GT(boyAnimator()->GetFloat("Dropdown"), 0.2f) << "a fall of about 4 units";
  Frames(1);
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("Drop.DropEndLeft"));
  float xLanded = body->position().x;
  // Brackets the landing hold: still on after half a second, over by 0.7 seconds.
  Seconds(0.5f);
  EXPECT_TRUE(b->droping);
  Seconds(0.2f);
  EXPECT_FALSE(b->droping);
  EXPECT_EQ(body->constraints(), RC::None);
  EXPECT_TRUE(b->_cf->enabled());
  Seconds(1);
  EXPECT_GT(body->position().x, xLanded + 0.5f);
  EXPECT_FALSE(BoyEvent::IsDrop());
  EXPECT_TRUE(stages_.empty());
}

TEST_F(TheBoy, LandingBlendFollowsTheFallHeight) {
  struct Case {
    // The blend is the fall height v * v / (2 * 9.8) over 10, laid between min and max. A speed of
    // 9.8 gives 4.9 and so 0.49, and its sign drops out in the square. Between 0.2 and 0.6 that
    // becomes 0.2 + 0.4 * 0.49 = 0.396. A speed of 14 gives 10 and the full 1.
    float vy, min, max, blend;
  } cases[] = {{-9.8f, 0, 1, 0.49f}, {9.8f, 0, 1, 0.49f}, {-9.8f, 0.2f, 0.6f, 0.396f}, {-14, 0, 1, 1.0f}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(0, -1.9f)}));
    Play();
    Frames(2);
    Ball* b = ball();
    Rigidbody2D* body = boyBody();
    // Falling, 0.9 above the ground: the drop box (1 deep) touches it, the feet box does not.
    b->SetBlendRange(c.min, c.max);
    // The falling state is set by hand, so that the speed at landing is exactly the case's and
    // does not depend on a real fall.
    b->_cf->SetEnabled(false);
    b->dropAni = true;
    body->SetPosition(Vector2(0, -2.5f + 0.9f));
    body->SetVelocity(Vector2(0, c.vy));
    Step();
    EXPECT_TRUE(b->droping);
    EXPECT_NEAR(boyAnimator()->GetFloat("Dropdown"), c.blend, 1e-4f);
  }
  EXPECT_FLOAT_EQ(Parabola::CalcHeight(-9.8f), 4.9f);
}

TEST_F(TheBoy, ADeadlyObjectShocksAndFreezesHimButNotALine) {
  // The wire stands on the ground from x = 1.3 to 1.7 and up to y = -0.5, right in the way of the
  // boy running from -1.
  std::string deadly = Box("wire", 1.5f, -1.5f, 0.4f, 2, "", ", {\"type\": \"DeathTrigger\"}");
  std::string lineBody =
      "{\"name\": \"stroke\", \"tag\": \"Line\", \"position\": [1.5, 0.6], \"components\": ["
      "{\"type\": \"Rigidbody2D\"}, {\"type\": \"BoxCollider2D\", \"size\": [1, 0.2]}]}";
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-1, -1.9f), deadly, lineBody}));
  Play();
  int entered = Entered();
  // The falling line lands on the wire first: nothing happens.
  Seconds(0.4f);
  EXPECT_FALSE(level()->GetEndState());
  Ball* b = ball();
  ASSERT_GE(StepUntil([&] { return level()->GetEndState(); }, 300), 0);
  Vector2 at = boyBody()->position();
  // His normal picture is hidden while the two shock pictures take turns.
  EXPECT_FALSE(Find("boy/boy/root")->activeSelf());
  Frames(1);
  // Which picture comes first is left open: the test asks that just one shows and that they have
  // swapped two frames later.
  bool first = Find("boy/boy/electric1")->activeSelf();
  EXPECT_NE(first, Find("boy/boy/electric2")->activeSelf());
  Frames(2);
  EXPECT_NE(Find("boy/boy/electric1")->activeSelf(), first) << "the pictures alternate every two frames";
  EXPECT_EQ(boyBody()->constraints(), RC::FreezeAll);
  EXPECT_GE(b->blinkCount(), 1);
  Seconds(0.2f);
  EXPECT_LT(Vector2::Distance(boyBody()->position(), at), 0.05f);
  Seconds(0.4f);
  EXPECT_EQ(stages_, std::vector<std::string>{"DEATHTRIGGER"});
  EXPECT_EQ(Entered(), entered + 1);
}

TEST_F(TheBoy, OneLossPerAttemptAndTheBlackTransitionComesFirst) {
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(0, -1.9f)}));
  // With the screens loaded, the loss waits for the black cover. The tests without them see it
  // recorded within 0.7 seconds; here it is still missing after 0.55.
  UIMgr* ui = LoadScreens(Controller());
  ASSERT_TRUE(ui);
  int entered = Entered();
  ball()->BallLose("FALLDOWN");
  ball()->BallLose("DEATHTRIGGER");  // a second touch changes nothing
  EXPECT_TRUE(Find("boy/boy/root")->activeSelf()) << "a fall shows no shock";
  Seconds(0.55f);
  EXPECT_TRUE(ui->black->gameObject()->activeSelf()) << "the cover comes up";
  EXPECT_TRUE(stages_.empty()) << "recorded only when the screen is black";
  Seconds(0.4f);
  // The first reason is kept and the second call adds no entry.
  EXPECT_EQ(stages_, std::vector<std::string>{"FALLDOWN"});
  Frames(3);
  EXPECT_EQ(Entered(), entered + 1) << "one restart for two touches";
}

TEST_F(TheBoy, BalloonFlightHoldsHimLooksForTheGirlAndEndsInAFall) {
  // There is no ground: in flight his gravity is 0, so he stays where the test puts him.
  ASSERT_TRUE(Enter({Boy(0, 0), Girl(4, 0)}));
  Play();
  Ball* b = ball();
  Rigidbody2D* body = boyBody();
  Rigidbody2D* her = girlBody()->_rigi.get();
  // Without this she would fall away from the places the cases give her.
  her->SetGravityScale(0);
  b->DoFlyBegin(true);
  body->SetVelocity(Vector2(0, 0));
  EXPECT_TRUE(b->flyAnim);
  EXPECT_EQ(body->gravityScale, 0);
  EXPECT_FALSE(b->_cf->enabled());
  Frames(1);
  // Unlike the run states, the flight states are named for the direction itself: FlyRight here,
  // and FlyLeft once the force points to -x.
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("FlyRight"));
  auto* flight = b->BallonCollider->GetComponent<BoxCollider2D>();
  EXPECT_TRUE(flight->enabled());
  // His face follows where she is: ahead or behind him, below, above.
  Renderer* face = boyVisual()->biaoqing.get();
  // The six numbers are in the order Face reads them. Level with him, ahead or behind, she gets
  // the same face; 3.4 units below or above with only 2 across selects the other two.
  struct Case {
    float x, y;
    std::vector<float> face;
  } cases[] = {{4, 0.5f, {1, 1, 1, 0, 0, 0}},
               {-4, 0, {1, 1, 1, 0, 0, 0}},
               {2, -3.4f, {1, 0, 0, 1, 0, 0}},
               {2, 3.4f, {1, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    // Both bodies are put back and stopped in each case, so the offset from him to her is exactly
    // the case's x and y.
    her->SetPosition(Vector2(c.x, c.y));
    her->SetVelocity(Vector2(0, 0));
    body->SetPosition(Vector2(0, 0));
    body->SetVelocity(Vector2(0, 0));
    Step();
    Step();
    EXPECT_EQ(Face(face), c.face) << "girl at " << c.x << ", " << c.y;
  }
  EXPECT_LT(Vector3::Distance(b->BallonCollider->transform()->position(), b->transform()->position()), 1e-3f);
  b->DoFlyTurn(true);
  EXPECT_LT(b->_cf->force.x, 0);
  Seconds(0.25f);
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("FlyLeft"));
  // Ending the flight undoes what its start did: gravity and the run force return, and the flight
  // collider goes off. With nothing beneath him he goes straight into the falling state.
  b->DoFlyEnd(false);
  EXPECT_FALSE(b->flyAnim);
  EXPECT_TRUE(b->dropAni);
  EXPECT_EQ(body->gravityScale, 1);
  EXPECT_TRUE(b->_cf->enabled());
  EXPECT_FALSE(flight->enabled());
  EXPECT_EQ(boyAnimator()->GetFloat("Foward"), -1);
  Frames(1);
  EXPECT_TRUE(BoyEvent::IsDrop());
}

}  // namespace
}  // namespace ib::test
