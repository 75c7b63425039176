#pragma once
// The puzzle-level manager: the current chapter and level, loading and
// unloading the level resource, starting play and recording a win.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Object.h"

namespace ib {

class GameObject;
class Level;
class Prefab;

/// A plain object owned by the GameController. At most one level exists at a
/// time; entering one always unloads the previous one first.
class GameLevelMgr {
 public:
  GameLevelMgr() = default;
  ~GameLevelMgr();

  /// Root component of the instantiated level, or null.
  Ref<Level> level;
  int currentLevelIndex = 0;
  int currentChapIndex = 0;
  /// Game time (seconds) before which no rank upload is made.
  float lastSetRankInfoTime = 0;
  /// Stars the current ink use earns; only ever 1, 2 or 3.
  int CurrStar = 1;

  /// Also drops a load under way: only an entry asked for later appears.
  void UnloadCurrentLevel();
  void EnterNextLevel();
  void EnterCurrentLevel(bool blogEnter);
  /// Starts loading level `levelindex` of chapter `chapindex` (an index past
  /// the chapter's end means level 0); the level exists once loading completes.
  void EnterLevel(int chapindex, int levelindex, bool blogEnter);
  /// Load completion: `obj` is the level's template.
  void EnterLevel(const std::shared_ptr<Prefab>& obj, int chapindex, int levelindex, bool blogEnter);
  int GetCurChapIndex() const { return currentChapIndex; }
  int GetCurLevelIndex() const { return currentLevelIndex; }
  /// chapter * 100 + level.
  int GetCurLevelNo() const { return currentChapIndex * 100 + currentLevelIndex; }
  void StartPlaying();
  void Win();
  void TrySetRankInfo();
  /// max(ink budget - used ink, 0); 0 without a level.
  int GetLevelScore() const;
  void Begin();
  /// Renders the main camera at 320 x 568 and writes the 320 x 320 square at
  /// (0, 158) as a PNG named after the level object into the persistent data
  /// folder (with `dev`, into the source assets' "Resources/levelbg/").
  /// False (logged) when there is no level, no camera or the file fails.
  /// Without `wait` only the drawing is done now: cropping, encoding and
  /// writing go to a worker (a win keeps its frame short) and the result is
  /// true once the work is handed over.
  bool CaptureScreen(bool dev, bool wait = true);
  /// Waits for a thumbnail still being written; its outcome (true when none).
  bool WaitForThumbnail();
  /// Once a frame: shows a win's thumbnail on its level-select tile once it is written.
  void Update();

  /// Levels entered (load completions) and wins recorded since creation, for
  /// tools that watch the flow from outside (headless solver, dev shortcuts).
  int enterCount = 0;
  int winCount = 0;

 private:
  bool IsStoryLevel() const;

  std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // load completions check it
  int loadRequest_ = 0;
  std::future<bool> thumbnail_;                   // the thumbnail being written, if any
  std::vector<std::pair<int, int>> newPictures_;  // chapter, level: tiles waiting for their thumbnail
};

}  // namespace ib
