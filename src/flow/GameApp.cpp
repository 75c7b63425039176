#include "flow/GameApp.h"

#include "flow/InputTrace.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "flow/GameController.h"
#include "flow/LevelRunner.h"
#include "platform/AppInfo.h"
#include "platform/AssetBundles.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"
#include "platform/Render.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "services/EventTracking.h"

namespace ib {

namespace {

// Frames a played level may take at most, whatever the time scale does.
constexpr int kPlayFrameCap = 60 * 60 * 10;

long long EpochNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const auto kLoaded = std::chrono::steady_clock::now();

}  // namespace

GameApp::GameApp(Engine& engine) : engine_(engine) {}

GameApp::~GameApp() {
  // A thumbnail still being written goes to the data folder before it is closed or removed.
  if (GameController* c = GameController::Instance.get(); c && c->GameLevelMgr) c->GameLevelMgr->WaitForThumbnail();
  Audio::Shutdown();
  if (freshDataDir_.empty()) return;
  Log::SetFile("");
  PlayerPrefs::Close();
  std::error_code ec;
  std::filesystem::remove_all(freshDataDir_, ec);
}

bool GameApp::Boot(const GameOptions& options) {
  options_ = options;
  const bool play = options.playChapter >= 0;
  if (!options.dataDir.empty()) {
    AppInfo::SetDataPath(options.dataDir);
  } else if (play) {
    // A played level starts from a new player, and leaves the real one alone.
    std::string tmpl = (std::filesystem::temp_directory_path() / "inkbridge-play-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      Log::Error("cannot make a data folder for the level to play");
      return false;
    }
    freshDataDir_ = tmpl;
    AppInfo::SetDataPath(tmpl);
  }
  dataDir_ = AppInfo::DataPath();
  Log::SetFile(dataDir_ + "/inkbridge.log");
  PlayerPrefs::Open(dataDir_ + "/prefs.db");
  Settings::Load();
  for (const std::string& s : options.sets)
    if (!Settings::ApplyOverride(s)) return false;
  if (Settings::GetBool("traceInput")) engine_.AddSystem(std::make_unique<InputTrace>());
  // A window run is heard; headless runs keep the same sound state silently.
  Audio::Init(!options.headless);

  if (!options.assetsDir.empty()) {
    AppInfo::SetSourceAssetsPath(options.assetsDir);
    Resources::SetRoot(options.assetsDir);
  }
  // Resources come from what ships: the bundles and the package, else the source folder.
  Resources::SetByteSource(FindAsset);

  if (!options.input.empty()) {
    std::string error;
    if (!script_.LoadFile(options.input, error)) {
      Log::Error(error);
      return false;
    }
  }

  auto scene = Prefab::Load(options.scene);
  if (!scene) {
    Log::Error("cannot load the scene '", options.scene, "'");
    return false;
  }
  scene->Instantiate();

  if (play) {
    // The runner enters its level itself; the player's current one is not loaded first.
    if (GameController* c = GameController::Instance.get()) c->enterLevelAtStart = false;
    GameObject* go = GameObject::Create("LevelRunner");
    go->SetActive(false);
    runner_ = go->AddComponent<LevelRunner>();
    runner_->chapter = options.playChapter;
    runner_->level = options.playLevel;
    runner_->solve = options.solve;
    if (!options.input.empty()) {
      runner_->script = script_;
      runner_->hasScript = true;
      script_ = InputScript();
    }
    go->SetActive(true);
  }
  return true;
}

int GameApp::Run() {
  const bool play = runner_ != nullptr;
  int frames = options_.frames >= 0 ? options_.frames : (play ? kPlayFrameCap : (options_.headless ? 600 : -1));
  auto last = std::chrono::steady_clock::now();
  for (int f = 0; frames < 0 || f < frames; ++f) {
    script_.Feed(f);
    double dt = 1.0 / 60.0;  // headless frames are fixed, so runs repeat exactly
    if (!options_.headless) {
      auto now = std::chrono::steady_clock::now();
      if (f > 0) dt = std::chrono::duration<double>(now - last).count();  // the engine caps game time itself
      last = now;
    }
    engine_.Frame(dt);
    if (f == 0) {
      // Headless runs draw on request: draw the first frame so that start-up ends with a picture.
      if (auto* render = engine_.GetSystem<RenderSystem>(); render && render->framesDrawn() == 0) render->RenderFrame();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLoaded).count();
      Log::Info("startup: first frame rendered at ", EpochNanoseconds(), " ns (", static_cast<int>(ms),
                " ms after loading)");
    }
    if (engine_.quitRequested()) break;
  }
  // Records of the run's last moments still go out, as they would when a phone app loses focus.
  EventTracking::FlushBeforeExit(Settings::GetFloat("uploadOnExitSeconds", 3.0f));
  if (!play) return 0;
  if (runner_->result().empty()) runner_->Finish("TIMEOUT", "FRAMES");
  return runner_->exitCode();
}

}  // namespace ib
