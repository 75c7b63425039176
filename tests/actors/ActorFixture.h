#pragma once
// A running game for the character checks: the authored characters from the
// source assets, level resources written by the test (served from memory), a
// fresh player data store, an engine with the main camera of the game's
// screen, and a GameController whose only level is the test's level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/Ball.h"
#include "actors/BoyEvent.h"
#include "actors/GirlBall.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Animator.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"

namespace ib::test {

/// Pieces of level files (JSON objects as text).
namespace piece {

inline std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
inline std::string Vec(float x, float y) { return "[" + Num(x) + ", " + Num(y) + "]"; }

/// A static box centred at (x, y).
inline std::string Box(const std::string& name, float x, float y, float w, float h, const std::string& tag = "",
                       const std::string& extra = "") {
  return "{\"name\": \"" + name + "\"" + (tag.empty() ? "" : ", \"tag\": \"" + tag + "\"") +
         ", \"position\": " + Vec(x, y) + ", \"components\": [{\"type\": \"BoxCollider2D\", \"size\": " + Vec(w, h) +
         "}" + extra + "]}";
}
/// Flat ground whose top is at `top`, from x0 to x1.
inline std::string Ground(float x0, float x1, float top, const std::string& name = "ground") {
  return Box(name, (x0 + x1) / 2, top - 0.5f, x1 - x0, 1);
}
/// The boy of a skin with his body's centre at (x, y), running to +x (or -x).
inline std::string Boy(float x, float y, bool toPlusX = true, const std::string& skin = "boy_default") {
  std::string o = "{\"prefab\": \"characters/" + skin + "\", \"name\": \"boy\", \"position\": " + Vec(x, y);
  if (!toPlusX) o += ", \"overrides\": {\"ball\": {\"ConstantForce2D\": {\"force\": [-4.5, 0]}}}";
  return o + "}";
}
/// The girl with her body's centre at (x, y).
inline std::string Girl(float x, float y, const std::string& skin = "girl_default") {
  return "{\"prefab\": \"characters/" + skin + "\", \"name\": \"girl\", \"position\": " + Vec(x, y) + "}";
}
/// A flower to pick at (x, y).
inline std::string Flower(const std::string& name, float x, float y, bool active = true) {
  return "{\"name\": \"" + name + "\", \"tag\": \"Flower\", \"active\": " + (active ? "true" : "false") +
         ", \"position\": " + Vec(x, y) +
         ", \"components\": [{\"type\": \"CircleCollider2D\", \"radius\": 0.3, \"isTrigger\": true}, "
         "{\"type\": \"Flower\"}]}";
}

}  // namespace piece

class ActorFixture : public ::testing::Test {
 protected:
  static constexpr const char* kLevelPath = "levels/actors/test.prefab";

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ib-actors-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/data");
    AppInfo::Reset();
    AppInfo::SetDataPath(dir_ + "/data");
    AppInfo::SetStreamingAssetsPath(dir_ + "/nobundles");
    AppInfo::SetSourceAssetsPath(IB_SOURCE_DIR "/assets");
    AssetBundleManager::ResetMain();
    Resources::ClearCache();
    Resources::SetRoot(IB_SOURCE_DIR "/assets");
    // The test's own files first, then the game's assets.
    Resources::SetByteSource([this](const std::string& path) -> std::optional<std::string> {
      if (auto it = files_.find(path); it != files_.end()) return it->second;
      std::ifstream in(std::string(IB_SOURCE_DIR "/assets/") + path, std::ios::binary);
      if (!in) return std::nullopt;
      std::ostringstream s;
      s << in.rdbuf();
      return s.str();
    });
    PlayerPrefs::Open(":memory:");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("testABKey", 0);
    GameHooks::Reset();
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    engine_ = std::make_unique<Engine>();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->localPosition = Vector3(0, 0, -10);
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographicSize = 10;
    // Entering a level is recorded too; the tests look at how attempts end.
    GameHooks::Get().onStageData = [this](float, const std::string& reason) {
      if (reason != "ENTER") stages_.push_back(reason);
    };
  }

  void TearDown() override {
    engine_.reset();
    GameHooks::Reset();
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    PlayerPrefs::Close();
    Resources::SetByteSource(nullptr);
    Resources::ClearCache();
    AssetBundleManager::ResetMain();
    AppInfo::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  /// A controller whose game has one chapter with the test's level.
  GameController* Controller() {
    if (controller_) return controller_;
    auto config = std::make_shared<GameConfig>();
    Capter chapter;
    chapter.name = "Chapter 1";
    chapter.LevelPath.push_back(kLevelPath);
    config->capters.push_back(chapter);
    if (configure) configure(*config);
    GameObject* go = GameObject::Create("GameController");
    go->SetActive(false);
    controller_ = go->AddComponent<GameController>();
    controller_->abConfigs = {config, config, config, config};
    // The controller would enter the first level by itself; the tests enter it when it is written.
    config->startLogoLevel = 0;
    go->SetActive(true);
    Frames(1);
    return controller_;
  }

  /// Writes the level (children given as JSON objects) and enters it.
  Level* Enter(const std::vector<std::string>& children, const std::string& levelFields = "") {
    std::string list;
    for (const auto& c : children) list += (list.empty() ? "" : ", ") + c;
    files_[kLevelPath] = "{\"name\": \"test\", \"components\": [{\"type\": \"Level\"" +
                         (levelFields.empty() ? std::string() : ", " + levelFields) + "}], \"children\": [" + list +
                         "]}";
    Resources::ClearCache();
    GameController* c = Controller();
    int before = c->GameLevelMgr->enterCount;
    c->EnterLevel(0, 0, false);
    for (int i = 0; i < 30 && c->GameLevelMgr->enterCount == before; ++i) Frames(1);
    Frames(1);  // the level's start
    return c->level();
  }

  /// The first stroke: every body wakes and the boy runs.
  void Play() { Controller()->StartPlaying(); }

  int Entered() const { return controller_ ? controller_->GameLevelMgr->enterCount : 0; }
  void Frames(int n) { engine_->RunFrames(n); }
  void Seconds(float s) { engine_->RunFrames(static_cast<int>(s * 60 + 0.5f)); }
  /// One physics step (and one frame).
  void Step() { engine_->RunFrames(1, engine_->fixedDeltaTime); }

  Level* level() const { return controller_ ? controller_->level() : nullptr; }
  Ball* ball() const { return level() ? level()->gameObject()->GetComponentInChildren<Ball>() : nullptr; }
  Rigidbody2D* boyBody() const { return ball() ? ball()->GetComponent<Rigidbody2D>() : nullptr; }
  Switch* girl() const { return level() ? level()->gameObject()->GetComponentInChildren<Switch>() : nullptr; }
  GirlBall* girlBody() const { return level() ? level()->gameObject()->GetComponentInChildren<GirlBall>() : nullptr; }
  Player* boyVisual() const { return level() ? level()->gameObject()->GetComponentInChildren<Player>() : nullptr; }
  Animator* boyAnimator() const { return level() ? level()->boyAnimator() : nullptr; }
  GameObject* Find(const std::string& path) const { return level() ? level()->gameObject()->FindChild(path) : nullptr; }

  /// The six face floats of a face renderer.
  static std::vector<float> Face(Renderer* r) {
    std::vector<float> v;
    for (const char* n : {"_a_bc1", "_b_c1", "_c_d", "_b_e", "_run", "_run_2"}) v.push_back(r->material()->GetFloat(n));
    return v;
  }

  /// Changes the game's configuration before the controller is made.
  std::function<void(GameConfig&)> configure;
  std::string dir_;
  std::map<std::string, std::string> files_;
  std::unique_ptr<Engine> engine_;
  Camera* camera_ = nullptr;
  GameController* controller_ = nullptr;
  std::vector<std::string> stages_;
};

}  // namespace ib::test
