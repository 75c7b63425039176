#pragma once
// The character checks' game: the authored characters from the game's assets,
// one level written by the test (served from memory) and pieces to write it.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actors/Ball.h"
#include "actors/BoyEvent.h"
#include "actors/GirlBall.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "common/GameWorld.h"
#include "platform/Animator.h"
#include "platform/Physics2D.h"
#include "platform/Renderer.h"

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

class ActorFixture : public GameWorld {
 protected:
  static constexpr const char* kLevelPath = "levels/actors/test.prefab";

  ActorFixture() : GameWorld(Assets::Game) {}

  void SetUp() override {
    GameWorld::SetUp();
    // Entering a level is recorded too; the tests look at how attempts end.
    GameHooks::Get().onStageData = [this](float, const std::string& reason) {
      if (reason != "ENTER") stages_.push_back(reason);
    };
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
    // The controller would enter the first level by itself; the tests enter it when it is written.
    config->startLogoLevel = 0;
    controller_ = MakeController(config);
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
    return GameWorld::Enter(Controller(), 0, 0, false);
  }

  /// The first stroke: every body wakes and the boy runs.
  void Play() { Controller()->StartPlaying(); }

  int Entered() const { return controller_ ? controller_->GameLevelMgr->enterCount : 0; }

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
  GameController* controller_ = nullptr;
  std::vector<std::string> stages_;
};

}  // namespace ib::test
