#pragma once
// A small game for the flow tests: a temporary assets folder with level
// resources written by the test, a fresh player data store, an engine with a
// main camera, and a GameController with one configuration for every A/B
// group. Hooks are counted by the tests that need them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

namespace ib::test {

class FlowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ib-flow-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/assets");
    std::filesystem::create_directories(dir_ + "/data");
    AppInfo::Reset();
    AppInfo::SetDataPath(dir_ + "/data");
    // No bundles: resources come straight from the test's assets folder.
    AppInfo::SetStreamingAssetsPath(dir_ + "/nobundles");
    AppInfo::SetSourceAssetsPath(dir_ + "/assets");
    AssetBundleManager::ResetMain();
    Resources::ClearCache();
    Resources::SetRoot(dir_ + "/assets");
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
    cam->AddComponent<Camera>()->orthographicSize = 10;
  }

  void TearDown() override {
    engine_.reset();
    GameHooks::Reset();
    GameConfigs::Reset();
    DataMgr::ResetRunState();
    PlayerPrefs::Close();
    Resources::ClearCache();
    AssetBundleManager::ResetMain();
    AppInfo::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }

  void WriteAsset(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(Path("assets/" + rel)).parent_path());
    std::ofstream(Path("assets/" + rel), std::ios::binary | std::ios::trunc) << text;
  }

  /// A level resource whose root (named after the file) has a Level and `extra` children (JSON).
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

  /// A controller on an object of the scene; `start` runs its first frame.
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

  void Frames(int n) { engine_->RunFrames(n); }

  /// Runs frames until the level manager has a level (at most `limit`).
  Level* WaitForLevel(GameController* c, int limit = 30) {
    for (int i = 0; i < limit && !c->level(); ++i) Frames(1);
    return c->level();
  }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace ib::test
