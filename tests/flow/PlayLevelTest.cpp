// A whole played level through the game's bootstrap, as `--play C L --solve`
// runs it: the main scene, the level resource, its hint record drawn as
// touches, the boy walking to the girl, and the one-line report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/GameWorld.h"
#include "flow/GameApp.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace ib::test {
namespace {

const char* kScene = R"({"name": "Main", "children": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 10}]},
  {"name": "GameController", "components": [{"type": "GameController", "abConfigs": [
    "config/ab.json", "config/ab.json", "config/ab.json", "config/ab.json"]}]}]})";

const char* kConfig = R"({"startLogoLevel": 1, "capters": [{"name": "Chapter 1",
  "LevelPath": ["levels/chapter0/level0.prefab", "levels/chapter0/level1.prefab"],
  "levels": ["levels/chapter0/level0.prefab", "levels/chapter0/level1.prefab"]}]})";

const char* kBoyController = R"({"parameters": [{"name": "Foward", "type": "float"},
  {"name": "Dropdown", "type": "float"}], "layers": [{"states": [{"name": "idleLeft"}, {"name": "idleRight"},
  {"name": "Run"}, {"name": "HappyLeft"}, {"name": "HappyRight"}, {"name": "CryLeft"}, {"name": "CryRight"},
  {"name": "Drop.DropBegLeft"}, {"name": "Drop.DropBegRight"}, {"name": "Drop.DropEndLeft"},
  {"name": "Drop.DropEndRight"}]}]})";

/// Flat ground from x = -6 to 4 (top at y = -2), the boy on the left running
/// right, the girl at x = 3; `gap` cuts the ground between x = -1 and 1.
std::string Level(const std::string& name, bool gap) {
  std::string ground =
      gap ? R"({"name": "groundL", "position": [-3.5, -2.5], "components": [{"type": "BoxCollider2D", "size": [5, 1]}]},
               {"name": "groundR", "position": [2.5, -2.5], "components": [{"type": "BoxCollider2D", "size": [3, 1]}]})"
          : R"({"name": "ground", "position": [-1, -2.5], "components": [{"type": "BoxCollider2D", "size": [10, 1]}]})";
  return R"({"name": ")" + name + R"(", "components": [{"type": "Level"}], "children": [)" + ground + R"(,
    {"name": "boy", "children": [
      {"name": "body", "tag": "Player", "position": [-3, -1.38], "components": [
        {"type": "Rigidbody2D", "drag": 1},
        {"type": "CircleCollider2D", "radius": 0.6}, {"type": "ConstantForce2D", "force": [2.5, 0]},
        {"type": "Ball"}]},
      {"name": "boy", "children": [{"name": "root"}, {"name": "electric1"}, {"name": "electric2"}]},
      {"name": "visual", "components": [{"type": "Player", "ball": "boy/body"}],
       "children": [{"name": "model", "components": [{"type": "Animator", "controller": "anims/boy.controller"}]}]}]},
    {"name": "girl", "children": [
      {"name": "body", "tag": "Finish", "position": [3, -1.3], "components": [
        {"type": "Rigidbody2D", "constraints": ["FreezeRotation"]}, {"type": "BoxCollider2D", "size": [0.7, 1.4]},
        {"type": "GirlBall"}], "children": [{"name": "Head"}]},
      {"name": "visual", "tag": "Finish", "position": [3, -1.3], "components": [
        {"type": "Switch", "GirlBall": "girl/body"}, {"type": "BoxCollider2D", "isTrigger": true, "size": [1.2, 1.6]}]}]}]})";
}

class PlayLevel : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    WriteAsset("scenes/main.prefab", kScene);
    WriteAsset("config/ab.json", kConfig);
    WriteAsset("anims/boy.controller", kBoyController);
    WriteAsset("levels/chapter0/level0.prefab", Level("level0", false));
    WriteAsset("levels/chapter0/level1.prefab", Level("level1", true));
    // level0: a short stroke beside the girl that falls away; level1: a bridge over the gap.
    WriteAsset("Prompt/level0.txt", "0#4.6,3#4.8,3#5.0,3#5.2,3#5.4,3");
    WriteAsset("Prompt/level1.txt", "0#-1.6,-1.9#-1.0,-1.9#-0.4,-1.9#0.2,-1.9#0.8,-1.9#1.4,-1.9#1.6,-1.9");
  }
  void TearDown() override {
    Resources::SetByteSource(nullptr);
    Log::SetFile("");
    Settings::Reset();
    GameWorld::TearDown();
  }

  /// Runs `--play 0 level --solve` in this process; returns the report and the exit code.
  std::pair<nlohmann::json, int> Play(int level) {
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    GameOptions o;
    o.headless = true;
    o.dataDir = Path("data");
    o.assetsDir = Path("assets");
    o.playChapter = 0;
    o.playLevel = level;
    o.solve = true;
    GameApp app(*engine_);
    EXPECT_TRUE(app.Boot(o));
    testing::internal::CaptureStdout();
    int rc = app.Run();
    std::string out = testing::internal::GetCapturedStdout();
    auto j = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out;
    return {j, rc};
  }
};

TEST_F(PlayLevel, TheHintIsDrawnTheBoyReachesTheGirlAndTheWinIsReported) {
  auto [report, rc] = Play(0);
  EXPECT_EQ(report["result"], "WIN") << report.dump();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(report["chapter"], 0);
  EXPECT_EQ(report["level"], 0);
  EXPECT_EQ(report["stars"], 3);  // a short stroke leaves most of the ink
  EXPECT_GT(report["ink"].get<int>(), 0);
  EXPECT_EQ(report["score"].get<int>(), 100 - report["ink"].get<int>());
  EXPECT_GT(report["frames"].get<int>(), 60);
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 3);
}

TEST_F(PlayLevel, WithoutABridgeTheBoyFallsAndTheLossIsReported) {
  WriteAsset("Prompt/level1.txt", "0#4.6,3#4.8,3#5.0,3#5.2,3");
  auto [report, rc] = Play(1);
  EXPECT_EQ(report["result"], "LOSE") << report.dump();
  EXPECT_EQ(report["reason"], "FALLDOWN");
  EXPECT_EQ(report["ink"], 6);  // the attempt's own ink, not the reloaded level's
  EXPECT_EQ(rc, 1);
}

TEST_F(PlayLevel, ABridgeOverTheGapWins) {
  auto [report, rc] = Play(1);
  EXPECT_EQ(report["result"], "WIN") << report.dump();
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace ib::test
