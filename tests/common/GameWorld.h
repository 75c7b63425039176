#pragma once
// A running game for the tests of the game code: a temporary folder for the
// player data and the test's own assets, a fresh player data store, an engine
// with the main camera of the game's screen, and GameControllers made from a
// configuration given in code. Resources come from the test's in-memory files
// first, then its assets folder, then (with Assets::Game) the game's assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "services/GameLog.h"

namespace ib::test {

class GameWorld : public ::testing::Test {
 protected:
  /// Own: the test's assets only. Game: the game's source assets behind them.
  enum class Assets { Own, Game };

  explicit GameWorld(Assets assets = Assets::Own) : assets_(assets) {}

  void SetUp() override {
    tmp_.emplace("ib-game");
    std::filesystem::create_directories(Path("assets"));
    std::filesystem::create_directories(Path("data"));
    const std::string root = assets_ == Assets::Game ? std::string(IB_SOURCE_DIR "/assets") : Path("assets");
    std::vector<std::string> folders = {Path("assets")};
    if (root != folders[0]) folders.push_back(root);
    AppInfo::Reset();
    AppInfo::SetDataPath(Path("data"));
    // No bundles: resources are read as files.
    AppInfo::SetStreamingAssetsPath(Path("nobundles"));
    AppInfo::SetSourceAssetsPath(root);
    AssetBundleManager::ResetMain();
    Resources::ClearCache();
    Resources::SetRoot(root);
    Resources::SetByteSource([this, folders](const std::string& path) -> std::optional<std::string> {
      if (auto it = files_.find(path); it != files_.end()) return it->second;
      for (const std::string& folder : folders)
        if (std::filesystem::is_regular_file(folder + "/" + path)) return ReadFile(folder + "/" + path);
      // A test may point the root elsewhere for a moment (the game's screens).
      if (const std::string& r = Resources::root(); std::filesystem::is_regular_file(r + "/" + path))
        return ReadFile(r + "/" + path);
      return std::nullopt;
    });
    PlayerPrefs::Open(":memory:");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("testABKey", 0);
    GameHooks::Reset();
    GameLog::Reset();
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    engine_ = std::make_unique<Engine>();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->localPosition = Vector3(0, 0, -10);
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographicSize = 10;
  }

  void TearDown() override {
    engine_.reset();
    GameHooks::Reset();
    GameLog::Reset();
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    PlayerPrefs::Close();
    Resources::SetByteSource(nullptr);
    Resources::ClearCache();
    AssetBundleManager::ResetMain();
    AppInfo::Reset();
    tmp_.reset();
  }

  /// A path inside the test's folder.
  std::string Path(const std::string& rel) const { return *tmp_ / rel; }

  /// Writes a file into the test's assets folder.
  void WriteAsset(const std::string& rel, const std::string& text) { WriteFile(Path("assets/" + rel), text); }

  /// A level resource whose root (named after the file) has a Level and `children` (JSON objects).
  void WriteLevel(const std::string& rel, const std::string& levelFields = "", const std::string& children = "") {
    std::string name = std::filesystem::path(rel).stem().string();
    std::string fields = levelFields.empty() ? "" : ", " + levelFields;
    WriteAsset(rel, "{\"name\": \"" + name + "\", \"components\": [{\"type\": \"Level\"" + fields +
                        "}], \"children\": [" + children + "]}");
  }

  /// Chapters of plain levels "levels/chapterC/levelL.prefab"; a name starting with "story" in
  /// `storyAt` ("C/L") makes that level a story level.
  std::shared_ptr<GameConfig> MakeConfig(const std::vector<int>& levelsPerChapter,
                                         const std::vector<std::string>& storyAt = {}) {
    auto config = std::make_shared<GameConfig>();
    for (size_t c = 0; c < levelsPerChapter.size(); ++c) {
      Capter chapter;
      chapter.name = "Chapter " + std::to_string(c + 1);
      for (int l = 0; l < levelsPerChapter[c]; ++l) {
        std::string key = std::to_string(c) + "/" + std::to_string(l);
        bool story = std::find(storyAt.begin(), storyAt.end(), key) != storyAt.end();
        std::string rel =
            "levels/chapter" + std::to_string(c) + "/" + (story ? "story" : "level") + std::to_string(l) + ".prefab";
        WriteLevel(rel);
        chapter.LevelPath.push_back(rel);
      }
      config->capters.push_back(chapter);
    }
    return config;
  }

  /// A controller with `config` in every A/B group; `start` runs its first frame.
  GameController* MakeController(std::shared_ptr<GameConfig> config, bool testscene = false, bool start = true) {
    GameObject* go = GameObject::Create("GameController");
    go->SetActive(false);
    auto* c = go->AddComponent<GameController>();
    c->abConfigs = {config, config, config, config};
    c->testscene = testscene;
    go->SetActive(true);
    if (start) Frames(1);
    return c;
  }

  /// Runs frames until a level load completes after `before` entries (at most `limit`).
  Level* WaitForEntry(GameController* c, int before, int limit = 60) {
    for (int i = 0; i < limit && c->GameLevelMgr->enterCount == before; ++i) Frames(1);
    return c->level();
  }
  /// Runs frames until the level manager has a level (at most `limit`).
  Level* WaitForLevel(GameController* c, int limit = 30) {
    for (int i = 0; i < limit && !c->level(); ++i) Frames(1);
    return c->level();
  }
  /// Enters a level, waits for it and runs its first frame.
  Level* Enter(GameController* c, int chap, int level, bool logEntry = true) {
    int before = c->GameLevelMgr->enterCount;
    c->EnterLevel(chap, level, logEntry);
    WaitForEntry(c, before);
    Frames(1);
    return c->level();
  }

  void Frames(int n) { engine_->RunFrames(n); }
  void Seconds(float s) { engine_->RunFrames(static_cast<int>(s * 60 + 0.5f)); }
  /// One physics step (and one frame).
  void Step() { engine_->RunFrames(1, engine_->fixedDeltaTime); }

  /// Made afresh by every SetUp.
  std::optional<TempDir> tmp_;
  /// Resources served from memory before any folder.
  std::map<std::string, std::string> files_;
  std::unique_ptr<Engine> engine_;
  Camera* camera_ = nullptr;

 private:
  Assets assets_;
};

}  // namespace ib::test
