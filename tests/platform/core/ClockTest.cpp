// Game time, fixed steps and the time scale.
#include <gtest/gtest.h>

#include "platform/Engine.h"

namespace ib {
namespace {

struct StepCounter : Component {
  int steps = 0, frames = 0;
  float lastFixedDelta = 0, lastFixedTime = 0;
  void FixedUpdate() override {
    ++steps;
    lastFixedDelta = Time::deltaTime();
    lastFixedTime = Time::time();
  }
  void Update() override { ++frames; }
};

struct ScaleCase {
  float scale;
  int frames;
  int expectedSteps;
};

class ClockScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ClockScale, PhysicsStepsFollowScaledTime) {
  Engine engine;
  engine.timeScale = GetParam().scale;
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  engine.RunFrames(GetParam().frames);
  EXPECT_EQ(c->steps, GetParam().expectedSteps);
  EXPECT_EQ(c->frames, GetParam().frames);  // every-frame callbacks go on regardless
  EXPECT_NEAR(engine.unscaledTime(), GetParam().frames / 60.0f, 1e-4);
  if (c->steps > 0) {
    EXPECT_FLOAT_EQ(c->lastFixedDelta, 0.02f);  // the step is never scaled
  }
}

// 60 frames of 1/60 s: 1 s of game time at scale 1 is 50 steps; at 0.2 it is
// 0.2 s, 10 steps (one about every 6 frames); at 0 none.
INSTANTIATE_TEST_SUITE_P(Scales, ClockScale,
                         ::testing::Values(ScaleCase{1.0f, 60, 50}, ScaleCase{0.2f, 60, 10}, ScaleCase{0.0f, 60, 0}));

TEST(Clock, DeltaIsCappedAndFixedTimeIsTheStepClock) {
  Engine engine;
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  engine.Frame(5.0);  // a long stall counts as a third of a second of game time
  EXPECT_NEAR(engine.deltaTime(), 1.0f / 3.0f, 1e-6);
  EXPECT_EQ(c->steps, 16);
  EXPECT_NEAR(c->lastFixedTime, 0.32f, 1e-5);
  EXPECT_NEAR(engine.unscaledTime(), 5.0f, 1e-5);
}

struct FocusWatcher : Component {
  std::vector<bool> seen;
  void OnApplicationFocus(bool f) override { seen.push_back(f); }
};

TEST(Clock, FocusChangesReachActiveComponents) {
  Engine engine;
  auto* f = GameObject::Create("f")->AddComponent<FocusWatcher>();
  GameObject* off = GameObject::Create("off");
  auto* g = off->AddComponent<FocusWatcher>();
  off->SetActive(false);
  engine.SetFocus(false);
  engine.SetFocus(false);  // no change, no call
  engine.SetFocus(true);
  EXPECT_EQ(f->seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(g->seen.empty());
}

}  // namespace
}  // namespace ib
