// The headless level runner behind --play: how it draws strokes and how it
// tells the outcome of an attempt.
#include <gtest/gtest.h>

#include <functional>

#include "common/GameWorld.h"
#include "flow/LevelRunner.h"

namespace ib::test {
namespace {

// The first stroke's three points take frames 1 to 3, and the lift repeats the last point on frame
// 4. Ten idle frames follow (5 to 14), so the second stroke goes down on frame 15. The empty third
// stroke adds no lines.
TEST(LevelRunnerStrokes, AFingerGoesDownAtTheFirstPointMovesOnePointAFrameAndLiftsAtTheEnd) {
  InputScript s = LevelRunner::StrokesToScript({{{0, 0}, {1, 0}, {2, 0}}, {{5, 5}, {6, 5}}, {}}, 1, 10);
  std::vector<std::tuple<int, int, float>> got;  // frame, action, x
  for (const auto& l : s.lines()) got.emplace_back(l.frame, static_cast<int>(l.action), l.pos.x);
  using A = InputScript::Line;
  std::vector<std::tuple<int, int, float>> want = {{1, A::Down, 0},  {2, A::Move, 1},  {3, A::Move, 2}, {4, A::Up, 2},
                                                   {15, A::Down, 5}, {16, A::Move, 6}, {17, A::Up, 6}};
  EXPECT_EQ(got, want);
}

class Runner : public GameWorld {};

TEST_F(Runner, TellsAWinALossATimeoutAndAMissingHint) {
  struct Case {
    const char* name;
    bool solve;
    std::function<void(GameController*)> act;  // runs once the level is in
    const char* json;
    int exitCode;
  } cases[] = {
      {"win", false, [](GameController* c) { c->Win(); }, R"("result":"WIN","reason":"WIN")", 0},
      {"fall", false, [](GameController*) { GameLog::SetStageData(Time::time(), StageNode::FinishLog::FALLDOWN); },
       R"("result":"LOSE","reason":"FALLDOWN")", 1},
      {"retry", false, [](GameController* c) { c->EnterCurrentLevel(true); }, R"("result":"LOSE","reason":"RESTART")",
       1},
      {"timeout", false, [](GameController*) {}, R"("result":"TIMEOUT")", 1},
      {"no hint", true, [](GameController*) {}, R"("result":"ERROR","reason":"NOHINT")", 1},
  };
  for (const Case& k : cases) {
    // gtest has already run SetUp before this body and runs TearDown after it, so each pass tears
    // down first: the pairs stay balanced and every case starts in a fresh world.
    TearDown();
    SetUp();
    auto config = MakeConfig({2});
    config->startLogoLevel = -1;
    GameController* c = MakeController(config);
    GameObject* go = GameObject::Create("runner");
    // Stays inactive until the fields below are filled in, so the runner is not activated with
    // their default values.
    go->SetActive(false);
    auto* runner = go->AddComponent<LevelRunner>();
    runner->chapter = 0;
    runner->level = 1;
    runner->solve = k.solve;
    runner->timeLimit = 1;
    go->SetActive(true);
    testing::internal::CaptureStdout();
    // Gives the level up to 20 frames to be entered, since the act has to hit an attempt that is
    // under way.
    for (int i = 0; i < 20 && c->GameLevelMgr->enterCount == 0; ++i) Frames(1);
    Frames(2);
    if (runner->result().empty()) k.act(c);
    // The one-second limit falls within these 120 frames, so the case that does nothing ends as a
    // timeout.
    for (int i = 0; i < 120 && runner->result().empty(); ++i) Frames(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(k.json), std::string::npos) << k.name << ": " << out;
    EXPECT_NE(out.find(R"("chapter":0,"level":1)"), std::string::npos) << k.name << ": " << out;
    EXPECT_EQ(runner->exitCode(), k.exitCode) << k.name;
    EXPECT_TRUE(engine_->quitRequested()) << k.name;
  }
}

}  // namespace
}  // namespace ib::test
