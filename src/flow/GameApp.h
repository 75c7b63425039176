#pragma once
// The game's bootstrap: the data folder, preference store, settings, log
// file and resources, then the main scene and the frame loop. The executable
// parses its command line into GameOptions and hands them over.
#include <memory>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Object.h"

namespace ib {

class Engine;
class LevelRunner;

struct GameOptions {
  bool headless = false;
  /// Frames to run; -1: until the window closes (headless: 600).
  int frames = -1;
  /// A headless input script; with a level to play it draws instead of the hint.
  std::string input;
  /// The persistent data folder; empty: the default, or a fresh one for --play.
  std::string dataDir;
  /// The scene prefab to run.
  std::string scene = "scenes/main";
  /// The source assets folder (development runs read it when no bundles were built).
  std::string assetsDir;
  /// Enter this level directly (chapter and level index), -1: no.
  int playChapter = -1, playLevel = -1;
  /// With a level to play: draw its hint and report the outcome.
  bool solve = false;
  /// "key=value" setting overrides.
  std::vector<std::string> sets;
};

/// One run of the game in the current engine.
class GameApp {
 public:
  explicit GameApp(Engine& engine);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  /// Opens the data folder, store, settings, log and resources and loads the
  /// scene. False (logged) when the run cannot start.
  bool Boot(const GameOptions& options);
  /// Runs the frame loop; returns the process exit code (a played level: 0
  /// on a win, 1 otherwise).
  int Run();

  const std::string& dataDir() const { return dataDir_; }

 private:
  Engine& engine_;
  GameOptions options_;
  std::string dataDir_;
  std::string freshDataDir_;  // made for this run, removed at the end
  InputScript script_;        // fed by frame number when no level is played
  Ref<LevelRunner> runner_;
};

}  // namespace ib
