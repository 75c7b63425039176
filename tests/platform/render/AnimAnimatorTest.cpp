// Animator controllers and the Animator component: states, transitions,
// parameters, speed, blends, events and the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/TempDir.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"

namespace ib {
namespace {

// What a click does besides counting; outside the probe, which it may destroy.
std::function<void()> gOnClick;

// Receives the animation events of the tests.
struct AnimTestProbe : Component {
  int runClicks = 0;
  std::vector<std::string> said;
  void OnRunClick() {
    // Counted before the callback runs: the callback may destroy this probe, and no member may be
    // touched after that.
    ++runClicks;
    if (gOnClick) gOnClick();
  }
  void OnSay(const std::string& s) { said.push_back(s); }
};
// Runs gOnEnable when switched on (by a pose's active curve in the tests).
std::function<void()> gOnEnable;
struct AnimTestEnableHook : Component {
  void OnEnable() override {
    if (gOnEnable) gOnEnable();
  }
};

// Clip events name their function as text. This table ties the text to a method, so the strings
// must match the ones in the controllers below. It is filled during static initialisation, before
// any test runs.
static RegisterComponent<AnimTestProbe> regProbe("AnimTestProbe", [](auto& f) {
  f.Method("OnRunClick", &AnimTestProbe::OnRunClick);
  f.Method("OnSay", &AnimTestProbe::OnSay);
});

// The boy's machine in small: idle, a run cycle with a click event, a drop
// sequence in a sub-machine that ends by exit time, a landing blend.
const char* kBoy = R"({
  "parameters": [{"name": "run", "type": "trigger"}, {"name": "Dropdown", "type": "float"},
                 {"name": "air", "type": "bool"}, {"name": "stage", "type": "int"},
                 {"name": "runSpeed", "type": "float", "default": 1}],
  "layers": [{
    "name": "Base Layer",
    "default": "idleLeft",
    "states": [
      {"name": "idleLeft", "clip": {"length": 1, "loop": true}},
      {"name": "Run", "speedParameter": "runSpeed", "clip": {"length": 1, "loop": true,
        "curves": [{"type": "Transform", "property": "localPosition.x", "keys": [[0, 0], [1, 10]]}],
        "events": [{"time": 0.5, "function": "OnRunClick"}]}},
      {"name": "Drop.DropBegLeft", "tag": "drop", "clip": {"length": 0.5,
        "events": [{"time": 0, "function": "OnSay", "arg": "beg"}, {"time": 0.5, "function": "OnSay", "arg": "end"}]}},
      {"name": "Drop.DropIngLeft", "tag": "drop", "clip": {"length": 1, "loop": true}},
      {"name": "Land", "blend": {"parameter": "Dropdown", "children": [
        {"threshold": 1, "clip": {"length": 2, "curves": [{"type": "Transform", "property": "localPosition.y", "keys": [[0, 10]]}]}},
        {"threshold": 0, "clip": {"length": 1, "curves": [{"type": "Transform", "property": "localPosition.y", "keys": [[0, 0]]}]}}]}},
      {"name": "Stage2", "clip": null}
    ],
    "transitions": [
      {"from": "Any", "to": "Run", "conditions": [{"parameter": "run"}]},
      {"from": "Drop.DropBegLeft", "to": "Drop.DropIngLeft", "exitTime": 1},
      {"from": "Drop.DropIngLeft", "to": "Land", "conditions": [{"parameter": "Dropdown", "op": ">", "value": 0.5},
                                                               {"parameter": "air", "op": "false"}]},
      {"from": "idleLeft", "to": "Stage2", "conditions": [{"parameter": "stage", "op": "==", "value": 2}]}
    ]}]})";

// Parses a fresh controller on each call, so tests share none. A failed parse is reported but
// still returns null, and the caller goes on with it. The file name shows up in error messages.
std::shared_ptr<AnimatorController> Controller(const char* json = kBoy) {
  std::string err;
  auto c = AnimatorController::Parse(json, "boy.controller", err);
  EXPECT_TRUE(c) << err;
  return c;
}

// Gives each test an engine and a boy with a probe and an animator that runs kBoy. The members are
// set up in the order they are declared, which is relied on: the object is made after the engine,
// and its components after the object. SetUp then loads the controller, which puts the animator in
// idleLeft before the first frame.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { animator->SetController(Controller()); }
  // The callbacks capture locals of a test by reference; left set, they would reach into a dead
  // stack frame when a later test fires them.
  void TearDown() override { gOnClick = nullptr, gOnEnable = nullptr; }
  // Turns the current state's path hash back into a name by searching layer 0. The name carries
  // its sub-machine but not the layer, as in Drop.DropBegLeft; a hash found nowhere gives a
  // question mark. It reads the animator, so that must still be alive.
  std::string State() const {
    auto s = animator->GetCurrentAnimatorStateInfo(0);
    for (auto& st : animator->controller->layers[0].states)
      if (st.fullPathHash == s.fullPathHash) return st.name;
    return "?";
  }
  Engine engine;
  GameObject* boy = GameObject::Create("boy");
  AnimTestProbe* probe = boy->AddComponent<AnimTestProbe>();
  Animator* animator = boy->AddComponent<Animator>();
};

TEST(AnimController, HashIsCrc32AndNamesResolve) {
  // The well-known check value of CRC-32 for the digits 1 to 9.
  EXPECT_EQ(static_cast<uint32_t>(Animator::StringToHash("123456789")), 0xCBF43926u);
  auto c = Controller();
  const AnimatorLayer& l = c->layers[0];
  int beg = l.FindState(Animator::StringToHash("Base Layer.Drop.DropBegLeft"));
  ASSERT_GE(beg, 0);
  // One state answers to three hashes: with the layer, without it, and by the last part of its
  // name alone. The sub-machine Drop is a prefix and no state, so its own name finds nothing.
  EXPECT_EQ(l.FindState(Animator::StringToHash("Drop.DropBegLeft")), beg);
  EXPECT_EQ(l.FindState(Animator::StringToHash("DropBegLeft")), beg);
  EXPECT_EQ(l.states[beg].fullPath, "Base Layer.Drop.DropBegLeft");
  EXPECT_EQ(l.FindState(Animator::StringToHash("Drop")), -1);
  EXPECT_EQ(l.defaultState, 0);
  // Blend children are kept in threshold order.
  EXPECT_EQ(l.states[4].blend[0].threshold, 0);
}

TEST(AnimController, RejectsBadFilesNamingThePlace) {
  struct Case {
    const char* json;
    const char* expect;
  };
  const char* one = R"("states": [{"name": "a"}, {"name": "b"}])";
  // Wraps a fragment into a file that is otherwise valid, with states a and b, a trigger t and a
  // float f, so that the fragment alone can cause the error.
  auto layer = [&](const std::string& rest) {
    return R"({"parameters": [{"name": "t", "type": "trigger"},
      {"name": "f", "type": "float"}], "layers": [{)" +
           std::string(one) + rest + "}]}";
  };
  // Pairs of a bad controller and a piece of the expected message. A float refuses the op == that
  // the int stage in kBoy accepts. The last case shows that parameters are checked before layers:
  // its layers are empty as well, but the name is what gets reported.
  const std::string cases[][2] = {
      {"[]", "a controller must be a JSON object"},
      {R"({"layers": []})", "layers: must be a non-empty array"},
      {R"({"parameters": [{"name": "x", "type": "vector"}], "layers": [{"states": [{"name": "a"}]}]})",
       "parameter 'x': 'type' must be float, int, bool or trigger, not 'vector'"},
      {R"({"parameters": [{"name": "x"}, {"name": "x"}], "layers": [{"states": [{"name": "a"}]}]})", "declared twice"},
      {R"({"layers": [{"states": [{"name": "a"}, {"name": "a"}]}]})", "state 'a': declared twice"},
      {layer(R"(, "transitions": [{"from": "a", "to": "zzz", "conditions": [{"parameter": "t"}]}])"), "no state 'zzz'"},
      {layer(R"(, "transitions": [{"from": "a", "to": "b", "conditions": [{"parameter": "nope"}]}])"),
       "no parameter 'nope'"},
      {layer(R"(, "transitions": [{"from": "a", "to": "b", "conditions": [{"parameter": "f", "op": "=="}]}])"),
       "unsupported 'op' '=='"},
      {layer(R"(, "transitions": [{"from": "a", "to": "b", "conditions": [{"parameter": "f", "op": ">"}]}])"),
       "needs a numeric 'value'"},
      {layer(R"(, "transitions": [{"from": "a", "to": "b"}])"), "needs an 'exitTime' or 'conditions'"},
      {layer(R"(, "default": "c")"), "no state 'c'"},
      {R"({"layers": [{"states": [{"name": "a", "clip": {"loop": 3}}]}]})", "'loop' must be true or false"},
      {R"({"layers": [{"states": [{"name": "a", "blend": {"parameter": "q", "children": []}}]}]})", "no parameter 'q'"},
      {R"({"layers": [{"states": [{"name": "a", "speed": "fast"}]}]})", "'speed' must be a number"},
      {R"({"parameters": [{"name": 5}], "layers": []})", "needs a 'name'"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(AnimatorController::Parse(c[0], "boy.controller", err)) << c[0];
    EXPECT_NE(err.find("boy.controller"), std::string::npos) << err;
    EXPECT_NE(err.find(c[1]), std::string::npos) << c[0] << " -> " << err;
  }
}

TEST_F(AnimatorTest, StartsInTheDefaultStateAndReportsItsPath) {
  auto s = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(s.fullPathHash, Animator::StringToHash("Base Layer.idleLeft"));
  EXPECT_TRUE(s.IsName("idleLeft"));
  EXPECT_TRUE(s.IsName("Base Layer.idleLeft"));
  EXPECT_FALSE(s.IsName("Run"));
  EXPECT_TRUE(s.loop);
  EXPECT_FLOAT_EQ(s.length, 1);
  EXPECT_EQ(animator->GetLayerName(0), "Base Layer");
  EXPECT_EQ(animator->GetLayerIndex("Base Layer"), 0);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(3).fullPathHash, 0);  // no such layer: empty
}

TEST_F(AnimatorTest, TriggerTakesTheTransitionOnceAndIsConsumed) {
  animator->SetTrigger("run");
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "Run");
  float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  engine.Frame(1.0 / 60);
  // Not taken again (that would restart Run): any-state transitions skip the current state.
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
  animator->Play("idleLeft");
  // In idleLeft the any-state transition to Run is open again, so a trigger still set would be
  // taken here.
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "idleLeft") << "the trigger was used up by the first transition";

  animator->SetTrigger("run");
  animator->ResetTrigger("run");
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "idleLeft");
}

TEST_F(AnimatorTest, ExitTimeEndsTheDropBeginningAndFloatConditionLands) {
  animator->Play("DropBegLeft");
  auto s = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(s.fullPathHash, Animator::StringToHash("Base Layer.Drop.DropBegLeft"));
  EXPECT_EQ(s.shortNameHash, Animator::StringToHash("DropBegLeft"));
  EXPECT_TRUE(s.IsTag("drop"));
  engine.RunFrames(29);  // 0.483 s of a 0.5 s clip
  EXPECT_EQ(State(), "Drop.DropBegLeft");
  // 31 frames are 0.517 s, past the exit time of 1, which means one full length of the 0.5 s clip.
  engine.RunFrames(2);
  EXPECT_EQ(State(), "Drop.DropIngLeft");
  // The event at time 0 and the one at the very end both fire, though the clip's end is also where
  // the state is left.
  EXPECT_EQ(probe->said, (std::vector<std::string>{"beg", "end"}));

  animator->SetFloat("Dropdown", 0.5f);  // not above the threshold
  engine.RunFrames(3);
  EXPECT_EQ(State(), "Drop.DropIngLeft");
  animator->SetFloat("Dropdown", 0.75f);
  animator->SetBool("air", true);  // both conditions must hold
  engine.RunFrames(3);
  EXPECT_EQ(State(), "Drop.DropIngLeft");
  animator->SetBool("air", false);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "Land");
}

TEST_F(AnimatorTest, IntConditionAndParameterErrors) {
  animator->SetInteger("stage", 1);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "idleLeft");
  animator->SetInteger("stage", 2);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(State(), "Stage2");

  LogCapture log;
  animator->SetFloat("stage", 3);   // wrong type
  animator->SetFloat("Foward", 1);  // not declared
  animator->SetFloat("Foward", 1);  // warned once only
  EXPECT_EQ(animator->GetInteger("stage"), 2);
  EXPECT_EQ(animator->GetFloat("Foward"), 0);
  // Four calls misuse a parameter, counting the GetFloat above, but there are two warnings: one
  // for the wrong type, one for the unknown name.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "parameter 'stage' is not a float"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "no float parameter 'Foward'"));
}

TEST_F(AnimatorTest, PlayByNameHashAndTime) {
  animator->Play("Base Layer.Run", 0, 0.25f);
  EXPECT_EQ(State(), "Run");
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
  engine.Frame(1.0 / 60);
  // The x curve runs from 0 to 10 over the clip, so 0.25 plus one frame gives about 2.67.
  EXPECT_NEAR(boy->transform()->localPosition.x, 10 * (0.25f + 1 / 60.0f), 1e-3f);

  // Playing the current state again goes on unless a time is given.
  animator->Play("Run");
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
  // Layer -1 names no layer and the state is still found; the explicit 0 is what restarts it.
  animator->Play(Animator::StringToHash("Run"), -1, 0);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);

  LogCapture log;
  animator->Play("Fly");
  animator->Play("Run", 4);
  // An unknown state and a layer that is not there warn once each and leave Run playing.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "no state 'Fly'"));
  EXPECT_EQ(State(), "Run");
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("DropIngLeft")));
  EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("Fly")));
}

TEST_F(AnimatorTest, SpeedScalesStateTimeAndZeroHoldsThePose) {
  animator->Play("Run", 0, 0);
  animator->speed = 2;
  engine.RunFrames(6);  // 0.1 s
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
  animator->SetFloat("runSpeed", 0.5f);  // the state's speed parameter multiplies
  // 0.1 s * 2 * 0.5 adds 0.1 to the 0.2 reached before.
  engine.RunFrames(6);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-4f);
  // The state reports its own speed, without the animator's factor of 2.
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).speed, 0.5f);

  animator->speed = 0;
  float x = boy->transform()->localPosition.x;
  engine.RunFrames(30);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(boy->transform()->localPosition.x, x);

  // Game time scale slows normal animators, not unscaled ones.
  animator->speed = 1;
  animator->SetFloat("runSpeed", 1);
  engine.timeScale = 0;
  // Game time stands still, so 0.3 stays; with unscaled time the same six frames add 0.1.
  engine.RunFrames(6);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-4f);
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  engine.RunFrames(6);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-4f);
}

TEST_F(AnimatorTest, BlendTreeMixesByTheFloatParameter) {
  struct Case {
    float dropdown, y, length;
  };
  // Child at 0: y 0, 1 s; child at 1: y 10, 2 s. Outside the thresholds the end child plays alone.
  const Case cases[] = {{0, 0, 1}, {0.25f, 2.5f, 1.25f}, {0.5f, 5, 1.5f}, {1, 10, 2}, {3, 10, 2}, {-1, 0, 1}};
  // At 0.25 the weights are 0.75 and 0.25, so y is 0.75 * 0 + 0.25 * 10 = 2.5 and the length 0.75
  // * 1 + 0.25 * 2 = 1.25. The curves are constant, so the pose shows the weights alone.
  for (const Case& c : cases) {
    animator->SetFloat("Dropdown", c.dropdown);
    // The time is given because Play on the current state would otherwise just go on. Advance(0)
    // then writes the pose for the new parameter without moving time.
    animator->Play("Land", 0, 0);
    animator->Advance(0);
    EXPECT_NEAR(boy->transform()->localPosition.y, c.y, 1e-4f) << c.dropdown;
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).length, c.length, 1e-4f) << c.dropdown;
  }
}

TEST_F(AnimatorTest, EventsFireOncePerPassAndOncePerLoop) {
  animator->Play("Run", 0, 0);
  engine.RunFrames(29);  // 0.483 s
  EXPECT_EQ(probe->runClicks, 0);
  engine.RunFrames(2);
  EXPECT_EQ(probe->runClicks, 1);
  engine.RunFrames(58);  // to 1.483 s: the second loop's click not yet
  EXPECT_EQ(probe->runClicks, 1);
  engine.RunFrames(2);
  EXPECT_EQ(probe->runClicks, 2);
  // One big step over three loops fires three clicks, each once.
  animator->Advance(3.0f);
  // From 1.517 to 4.517 s the clicks at 2.5, 3.5 and 4.5 are passed: 2 + 3 = 5.
  EXPECT_EQ(probe->runClicks, 5);
}

TEST_F(AnimatorTest, AnEventThatPlaysAnotherStateStopsTheOldOnesEvents) {
  animator->Play("Run", 0, 0);
  gOnClick = [&] { animator->Play("DropBegLeft"); };
  animator->Advance(2.2f);  // would be two clicks in Run
  // 2.2 s pass the clicks at 0.5 and 1.5, but Run is left at the first, so the second must not
  // fire.
  EXPECT_EQ(probe->runClicks, 1);
  EXPECT_EQ(State(), "Drop.DropBegLeft");
  animator->Advance(0.1f);
  // The new state's event at time 0 has fired once; the one at 0.5 is not reached after 0.1 s.
  EXPECT_EQ(probe->said, std::vector<std::string>{"beg"});
}

TEST_F(AnimatorTest, AnEventThatDestroysTheAnimatorEndsTheUpdateSafely) {
  animator->Play("Run", 0, 0);
  // The click destroys the object that holds both the animator now updating and the probe now
  // being called, so neither may be used once it returns.
  gOnClick = [&] { DestroyImmediate(boy); };
  engine.RunFrames(40);
  EXPECT_EQ(GameObject::Find("boy"), nullptr);
}

TEST_F(AnimatorTest, EventsWithoutReceiverWarnOnce) {
  std::string err;
  animator->SetController(AnimatorController::Parse(
      R"({"layers": [{"states": [{"name": "a", "clip": {"length": 0.1, "loop": true,
         "events": [{"time": 0.05, "function": "Nobody"}]}}]}]})",
      "lonely.controller", err));
  LogCapture log;
  engine.RunFrames(30);
  // Half a second is about five rounds of the 0.1 s loop, each with the event, yet there is one
  // warning in all.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "'Nobody'"));
}

TEST_F(AnimatorTest, ReenablingStartsOverUnlessTheStateIsKept) {
  animator->SetTrigger("run");
  animator->SetFloat("Dropdown", 0.3f);
  engine.RunFrames(3);
  EXPECT_EQ(State(), "Run");
  boy->SetActive(false);
  engine.RunFrames(3);
  boy->SetActive(true);
  // Switching the object off and on drops the state and puts parameters back to their defaults:
  // Dropdown goes from 0.3 to 0.
  EXPECT_EQ(State(), "idleLeft");
  EXPECT_EQ(animator->GetFloat("Dropdown"), 0);

  animator->keepAnimatorStateOnDisable = true;
  animator->Play("Run");
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  EXPECT_EQ(State(), "Run");

  // Disabled animators do not advance.
  animator->SetEnabled(false);
  float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  engine.RunFrames(10);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
}

TEST_F(AnimatorTest, LayersPoseInOrderLaterOnesWin) {
  std::string err;
  animator->SetController(AnimatorController::Parse(R"({"layers": [
      {"states": [{"name": "a", "clip": {"curves": [
          {"type": "Transform", "property": "localPosition", "keys": [[0, [1, 2, 3]]]}]}}]},
      {"name": "Face", "states": [{"name": "b", "clip": {"curves": [
          {"type": "Transform", "property": "localPosition.y", "keys": [[0, 9]]}]}}]}]})",
                                                    "layers.controller", err));
  ASSERT_EQ(animator->layerCount(), 2) << err;
  engine.Frame(1.0 / 60);
  // The first layer writes x, y and z, the second just y, so 2 turns into 9 and the rest stays.
  EXPECT_EQ(boy->transform()->localPosition, Vector3(1, 9, 3));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Face.b"));
}

// A state of one clip poses its tree exactly as sampling the clip does (the
// mixed pose), a key of -0 included, at every frame of a loop and over states
// that share their targets.
TEST_F(AnimatorTest, AStatePosesWhatSamplingItsClipWrites) {
  const char* clip = R"({"length": 1, "loop": true, "curves": [
      {"path": "arm", "type": "Transform", "property": "localEulerAngles.z", "interp": "step",
       "keys": [[0, -0.0], [0.5, 30]]},
      {"path": "arm", "type": "Transform", "property": "localPosition", "interp": "smooth",
       "keys": [[0, [1, 2, 0]], [0.3, [-4, 0.25, 0]], [1, [1, 2, 0]]]},
      {"path": "arm", "type": "Transform", "property": "localScale.y", "keys": [[0, 1], [0.6, -1]]},
      {"path": "arm", "type": "RectTransform", "property": "sizeDelta", "keys": [[0, [10, 0]], [0.7, [3, 7.5]]]}]})";
  std::string err;
  animator->SetController(AnimatorController::Parse(std::string(R"({"layers": [{"states": [{"name": "a", "clip": )") +
                                                        clip + R"(}, {"name": "b", "clip": )" + clip + R"(}]}]})",
                                                    "pose.controller", err));
  ASSERT_EQ(animator->layerCount(), 1) << err;
  GameObject* arm = GameObject::Create("arm", boy);
  arm->AddRect();
  GameObject* twin = GameObject::Create("twin");
  GameObject* twinArm = GameObject::Create("arm", twin);
  twinArm->AddRect();
  const AnimationClip& sampled = *animator->controller->layers[0].states[0].clip;
  // == takes 0 and -0 as equal, so the sign bit is compared too.
  auto same = [](float a, float b) { return a == b && std::signbit(a) == std::signbit(b); };
  // Forty frames of a reach 0.667 s, then b runs from 0.2 to about 0.783 s, so the keys at 0.3,
  // 0.5, 0.6 and 0.7 are passed.
  for (int f = 0; f < 75; ++f) {
    if (f == 40) animator->Play("b", 0, 0.2f);
    engine.Frame(1.0 / 60);
    // Sampled after the frame, at the time the animator has just posed, turned from a share of the
    // clip into seconds. Before the frame the two would be one step apart.
    sampled.SampleAnimation(twin, animator->GetCurrentAnimatorStateInfo(0).normalizedTime * sampled.length);
    const Transform *a = arm->transform(), *b = twinArm->transform();
    for (auto [x, y] : {std::pair{a->localEulerAngles.z, b->localEulerAngles.z},
                        {a->localPosition.x, b->localPosition.x},
                        {a->localPosition.y, b->localPosition.y},
                        {a->localScale.y, b->localScale.y},
                        {arm->rect()->sizeDelta.x, twinArm->rect()->sizeDelta.x},
                        {arm->rect()->sizeDelta.y, twinArm->rect()->sizeDelta.y}})
      ASSERT_TRUE(same(x, y)) << "frame " << f << ": " << x << " posed, " << y << " sampled";
  }
}

// Objects replaced below the animator are animated once it is told to bind again.
TEST_F(AnimatorTest, RebindAnimatesTheObjectsThatReplacedTheOldOnes) {
  std::string err;
  animator->SetController(AnimatorController::Parse(R"({"layers": [{"states": [{"name": "a", "clip": {"curves": [
      {"path": "arm", "type": "Transform", "property": "localPosition.x", "keys": [[0, 5]]}]}}]}]})",
                                                    "arm.controller", err));
  GameObject* old = GameObject::Create("arm", boy);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(old->transform()->localPosition.x, 5);
  DestroyImmediate(old);
  GameObject* fresh = GameObject::Create("arm", boy);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(fresh->transform()->localPosition.x, 0);  // still bound to the destroyed one
  // Targets are kept from frame to frame and not looked up by path again, so code that swaps
  // objects below an animator has to call this.
  animator->Rebind();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(fresh->transform()->localPosition.x, 5);
}

// A pose that switches an object on runs its code, which may destroy the
// animator or replace its controller half-way through the layers.
TEST_F(AnimatorTest, CodeRunByAPoseMayDestroyTheAnimatorOrSwapItsController) {
  // The first layer switches on the lamp beside the boy and moves x, the second moves y. So x and
  // y tell afterwards how far the pose got after the lamp's code had run.
  const char* two = R"({"layers": [
      {"states": [{"name": "a", "clip": {"curves": [
          {"path": "../lamp", "type": "GameObject", "property": "active", "keys": [[0, 1]]},
          {"type": "Transform", "property": "localPosition.x", "keys": [[0, 1]]}]}}]},
      {"name": "Top", "states": [{"name": "b", "clip": {"curves": [
          {"type": "Transform", "property": "localPosition.y", "keys": [[0, 2]]}]}}]}]})";
  enum class Then { Nothing, DestroyAnimator, DestroyObject, SwapController };
  struct Case {
    const char* what;
    Then then;
    bool secondLayerPosed;
  };
  const Case cases[] = {
      {"nothing else", Then::Nothing, true},
      {"destroys the animator", Then::DestroyAnimator, false},
      {"destroys its object", Then::DestroyObject, false},
      {"swaps the controller", Then::SwapController, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lamp beside the animated object, so that its code may destroy that.
    GameObject* holder = GameObject::Create("holder");
    // Points the fixture's members at this case's objects; the boy made by the fixture stays in
    // the scene.
    boy = GameObject::Create("boy", holder);
    animator = boy->AddComponent<Animator>();
    std::string err;
    animator->SetController(AnimatorController::Parse(two, "lamp.controller", err));
    ASSERT_EQ(animator->layerCount(), 2) << err;
    GameObject* lamp = GameObject::Create("lamp", holder);
    lamp->AddComponent<AnimTestEnableHook>();
    // Switched off before gOnEnable is set, so that the callback is run by the pose and not by
    // this setup.
    lamp->SetActive(false);
    // Reads as null once the object is destroyed, where the plain pointer would dangle.
    Ref<GameObject> alive(boy);
    gOnEnable = [&] {
      if (c.then == Then::DestroyAnimator) DestroyImmediate(animator);
      if (c.then == Then::DestroyObject) DestroyImmediate(boy);
      // The new controller starts in idleLeft, which has no curves, so a y of 0 below shows that
      // the old second layer was not posed after the swap.
      if (c.then == Then::SwapController) animator->SetController(Controller());
    };
    engine.Frame(1.0 / 60);
    // The callback holds references to this round's locals and must be gone before the next frame
    // and the next case.
    gOnEnable = nullptr;
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_EQ(alive.get() != nullptr, c.then != Then::DestroyObject);
    if (alive) {
      // The layer being posed is finished even if its animator is gone; the layer after it is
      // dropped.
      EXPECT_EQ(boy->transform()->localPosition.x, 1);
      EXPECT_EQ(boy->transform()->localPosition.y, c.secondLayerPosed ? 2 : 0);
    }
    engine.Frame(1.0 / 60);  // and the next frames go on
    DestroyImmediate(holder);
  }
}

TEST_F(AnimatorTest, AnimatorWithoutControllerIsQuiet) {
  auto* other = GameObject::Create("other")->AddComponent<Animator>();
  LogCapture log;
  other->SetTrigger("run");
  other->Play("Run");
  other->Play("Run");
  engine.RunFrames(3);
  EXPECT_EQ(other->GetCurrentAnimatorStateInfo(0).fullPathHash, 0);
  // Three calls without a controller give one warning.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(AnimPrefab, AnimatorLoadsItsControllerByPathAndClipsByPath) {
  namespace fs = std::filesystem;
  test::TempDir tmp("ib-anim");
  fs::path dir = tmp.path();
  fs::create_directories(dir / "anims");
  std::ofstream(dir / "anims/wave.anim") << R"({"length": 1, "loop": true, "curves": [
      {"path": "arm", "type": "Transform", "property": "localEulerAngles.z", "keys": [[0, 0], [1, 90]]}]})";
  std::ofstream(dir / "anims/girl.controller") << R"({"layers": [{"states": [
      {"name": "Wave", "clip": "anims/wave"}, {"name": "Lost", "clip": "anims/missing"}]}]})";
  // The resource root and cache are shared by the whole process: the old root is kept to be put
  // back, and the cache is emptied so that nothing loaded from another root is returned.
  std::string oldRoot = Resources::root();
  Resources::SetRoot(dir.string());
  Resources::ClearCache();
  {
    // The block ends the engine's life before the root and cache are reset below.
    Engine engine;
    LogCapture log;
    std::string err;
    // Neither the controller nor its clips are named with an extension; the loader finds
    // girl.controller and wave.anim under the root.
    auto prefab = Prefab::Parse(R"({"name": "girl", "components": [{"type": "Animator", "controller": "anims/girl"}],
        "children": [{"name": "arm"}]})",
                                "girl.prefab", err);
    ASSERT_TRUE(prefab) << err;
    EXPECT_TRUE(log.Has(LogLevel::Error, "anims/missing")) << "a missing clip is logged, the controller still loads";
    GameObject* girl = prefab->Instantiate();
    auto* a = girl->GetComponent<Animator>();
    ASSERT_TRUE(a && a->controller);
    engine.RunFrames(30);
    EXPECT_NEAR(girl->FindChild("arm")->transform()->localEulerAngles.z, 45, 0.5f);
    a->Play("Lost");
    engine.RunFrames(3);  // an empty state: nothing moves, nothing breaks
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Lost"));
    // A clone shares the controller and runs on its own.
    GameObject* copy = Instantiate(girl);
    EXPECT_EQ(copy->GetComponent<Animator>()->controller, a->controller);
    // The original is in Lost by now, but the clone starts in the default state: the controller is
    // shared, the playing state is not copied.
    EXPECT_TRUE(copy->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
  }
  Resources::SetRoot(oldRoot);
  Resources::ClearCache();
}

}  // namespace
}  // namespace ib
