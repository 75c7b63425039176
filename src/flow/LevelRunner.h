#pragma once
#include <chrono>
// Plays one level headless from outside the game, the way a player would:
// enters it, draws strokes as touches (the level's hint, or a script), and
// reports how the attempt ended as one JSON line. Used by `--play`.
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace ib {

class LevelRunner : public Component {
 public:
  int chapter = 0, level = 0;
  /// Draw the level's hint strokes.
  bool solve = false;
  /// Strokes to draw instead of the hint (frames counted from the level's entry).
  InputScript script;
  bool hasScript = false;
  /// Game seconds after the level's entry before the attempt counts as timed out.
  float timeLimit = 60;

  /// The outcome once decided ("" while running): WIN, LOSE, TIMEOUT or ERROR.
  const std::string& result() const { return result_; }
  /// 0 on a win, 1 otherwise.
  int exitCode() const { return result_ == "WIN" ? 0 : 1; }

  /// Strokes as a player draws them: a finger down at the first point, one
  /// point a frame, up at the end, `gap` frames between strokes; world units.
  static InputScript StrokesToScript(const std::vector<std::vector<Vector2>>& strokes, int firstFrame, int gap = 10);

  /// Decides the outcome (once), prints the JSON line and asks the engine to quit.
  void Finish(const std::string& result, const std::string& reason);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnStage(const std::string& reason);

  enum class Phase { Entering, Loading, Playing, Done } phase_ = Phase::Entering;
  Phase phase_before_done_ = Phase::Entering;
  std::chrono::steady_clock::time_point simStart_;
  std::string result_;
  std::string lastLoss_;
  int enterSeen_ = 0, winSeen_ = 0;
  int frame_ = 0;        // frames since the level was entered
  float startTime_ = 0;  // game time at entry
  int waitFrames_ = 0;
  int lossInk_ = -1;  // ink of the attempt that was lost, taken before the level reloads
  bool hooked_ = false;
};

}  // namespace ib
