/*
 * Loads, runs and scores one puzzle level at a time. Entering by index unloads the old level and
 * requests the new template; its callback instantiates the template, and Begin, StartPlaying and
 * Win then act on that instance. A request counter, raised by each entry and each unload, lets a
 * late load see that it is out of date. Win saves stars and progress and starts the thumbnail
 * writer, which Update polls so that the start view redraws a tile after the writing has ended.
 */
#include "flow/GameLevelMgr.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "data/DataMgr.h"
#include "data/ResourcesUtility.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "flow/LevelBodies.h"
#include "flow/StoryProps.h"
#include "platform/AppInfo.h"
#include "platform/Camera.h"
#include "platform/ImageIO.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Prefs.h"
#include "platform/Render.h"
#include "services/GameLog.h"
#include "services/RankDateMgr.h"
#include "ui/HintMgr.h"
#include "ui/UIGameView.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UIStartView.h"
#include "ui/UiLevelBgController.h"

namespace ib {

namespace {

GameController* Controller() { return GameController::Instance.get(); }

bool TestScene() { return Controller() && Controller()->testscene; }

const std::vector<Capter>& Chapters() { return DataMgr::GetAbCapter(); }

UIGameView* GameView() {
  UIMgr* ui = UIMgr::Current();
  return ui ? ui->gameView.get() : nullptr;
}

// The thumbnail: the square at (0, 158) of the main camera's 320 x 568 picture.
constexpr int kShotWidth = 320, kShotHeight = 568, kShotY = 158, kShotSize = 320;

RenderSystem* ThumbnailRenderer() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  if (auto* render = engine->GetSystem<RenderSystem>()) return render;
  // A run without a display still makes thumbnails; this renderer draws only on request.
  auto* render = engine->GetOrAddSystem<RenderSystem>();
  render->drawEveryFrame = false;
  return render;
}

}  // namespace

bool GameLevelMgr::IsStoryLevel() const {
  // The loaded level answers for itself; without one, the chapter table answers for the indices
  // last entered.
  if (level) return level->storyLevel();
  return DataMgr::IsStoryLevel(currentChapIndex, currentLevelIndex);
}

void GameLevelMgr::UnloadCurrentLevel() {
  // A level still loading must not appear over the screen that comes instead.
  ++loadRequest_;
  Level* l = level.get();
  if (!l) return;
  // A story level is logged as finished whenever it is left, while it still exists; other levels
  // log nothing here.
  if (l->storyLevel()) GameLog::SetStageData(Time::time(), StageNode::FinishLog::STORY);
  DestroyImmediate(l->gameObject());
  level = nullptr;
}

void GameLevelMgr::EnterNextLevel() {
  const auto& capters = Chapters();
  if (currentChapIndex < 0 || currentChapIndex >= static_cast<int>(capters.size())) {
    Log::Error("GameLevelMgr.EnterNextLevel: no chapter ", currentChapIndex);
    return;
  }
  int next = currentLevelIndex + 1;
  // In a chapter of 10 levels, index 9 gives next = 10, which is past 9, so play moves to level 0
  // of the following chapter. The cast keeps the subtraction signed: a chapter without levels
  // gives -1 instead of a huge number.
  if (next > static_cast<int>(capters[currentChapIndex].LevelPath.size()) - 1) {
    if (currentChapIndex == static_cast<int>(capters.size()) - 1) {
      // The last level of the game: back to the title screen.
      UnloadCurrentLevel();
      if (UIMgr* ui = UIMgr::Current()) {
        if (ui->logo) ui->logo->Show(true);
      }
      if (UIGameView* view = GameView()) view->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
      if (HintMgr* hint = HintMgr::Current()) hint->ResetWarnParam();
      return;
    }
    ++currentChapIndex;
    next = 0;
  }
  if (currentChapIndex >= 0 && currentChapIndex < static_cast<int>(capters.size()))
    EnterLevel(currentChapIndex, next, true);
}

void GameLevelMgr::EnterCurrentLevel(bool blogEnter) { EnterLevel(currentChapIndex, currentLevelIndex, blogEnter); }

void GameLevelMgr::EnterLevel(int chapindex, int levelindex, bool blogEnter) {
  const auto& capters = Chapters();
  if (chapindex < 0 || chapindex >= static_cast<int>(capters.size()) || capters[chapindex].LevelPath.empty()) {
    Log::Error("GameLevelMgr.EnterLevel: chapter ", chapindex, " has no levels (", capters.size(), " chapters)");
    return;
  }
  const auto& paths = capters[chapindex].LevelPath;
  // A level index outside the chapter falls back to its first level, so 12 in a chapter of 10
  // enters level 0. A bad chapter was refused above, before the current level was touched.
  if (levelindex > static_cast<int>(paths.size()) - 1 || levelindex < 0) levelindex = 0;
  Log::Info("GameLevelMgr: entering chapter ", chapindex, " level ", levelindex, " (", paths[levelindex], ")");
  UnloadCurrentLevel();
  currentChapIndex = chapindex;
  currentLevelIndex = levelindex;
  if (UIMgr* ui = UIMgr::Current(); ui && ui->startView) ui->startView->Show(false);

  // Only the latest request may complete: a level asked for while another was
  // still loading replaces it instead of appearing next to it.
  int request = ++loadRequest_;
  // The callback holds a bare this pointer. This weak reference expires with the manager, so it
  // has to be tested before the callback reads any member.
  std::weak_ptr<char> alive = alive_;
  const std::string& path = paths[levelindex];
  ResourcesUtility::Load(
      path, [this, alive, request, chapindex, levelindex, blogEnter, path](std::shared_ptr<const LoadedAsset> asset) {
        if (alive.expired()) return;
        // Starting from 0, entering level A raises the counter to 1 by unloading and to 2 for the
        // request. Asking for B while A loads makes it 3 and then 4, so A's callback compares 2
        // with 4 and stops.
        if (request != loadRequest_) {
          Log::Info("GameLevelMgr: dropped the load of ", path, ", the level was left or another asked for since");
          return;
        }
        auto prefab = asset ? asset->As<Prefab>() : nullptr;
        if (!prefab) {
          Log::Error("GameLevelMgr.EnterLevel: '", path, "' is not a level template");
          return;
        }
        EnterLevel(prefab, chapindex, levelindex, blogEnter);
      });
}

void GameLevelMgr::EnterLevel(const std::shared_ptr<Prefab>& obj, int chapindex, int levelindex, bool blogEnter) {
  // Checked before anything is unloaded, so a template without a Level does not cost a caller the
  // level that is running.
  Level* tmpl = obj && obj->root() ? obj->root()->GetComponent<Level>() : nullptr;
  if (!tmpl) {
    Log::Error("GameLevelMgr.EnterLevel: the level resource ", obj ? obj->path() : std::string("(none)"),
               " has no Level on its root");
    return;
  }
  // The entry by index has unloaded already; this covers callers that hand in a template directly,
  // and makes a load still pending out of date.
  UnloadCurrentLevel();
  Level* instance = Instantiate(tmpl);
  if (!instance) return;
  if (!instance->storyLevel()) EnsureLinePainter(instance->gameObject());
  // Chapter 2, level 5 becomes 205. The numbers stay distinct as long as a chapter has no more
  // than 100 levels.
  GameLog::BuildData(chapindex * 100 + levelindex);
  level = instance;
  if (UIGameView* view = GameView())
    view->Show(true, "Level " + DataMgr::GetLevelName(chapindex, levelindex), ELEVELTYPE::COMMON_LEVEL);
  // Comes after the painter is ensured and the level pointer is set, so whatever wakes with the
  // activation can find both.
  instance->gameObject()->SetActive(true);

  GameController* c = Controller();
  if (c && DataMgr::CheckShowAdByInv() && c->switchData().ad == 1) c->Push(nullptr);
  if (blogEnter) GameLog::SetStageData(Time::time(), StageNode::FinishLog::ENTER);
  if (HintMgr* hint = HintMgr::Current()) hint->EnterLevel();
  if (UiLevelBgController* bg = UiLevelBgController::Instance.get()) bg->EnterLevel(ELEVELTYPE::COMMON_LEVEL);
  GameLog::EnterLevel();
  // The win's thumbnail then draws into memory made ready during the load.
  if (RenderSystem* render = TestScene() ? nullptr : ThumbnailRenderer()) render->PrepareCapture(kShotSize, kShotSize);

  ++enterCount;
}

void GameLevelMgr::Begin() {
  if (!level) return;
  for (Story* s : level->gameObject()->GetComponentsInChildren<Story>()) s->Begin();
}

void GameLevelMgr::StartPlaying() {
  Level* l = level.get();
  if (!l) {
    Log::Warning("GameLevelMgr.StartPlaying: no level is loaded");
    return;
  }
  ReleaseBodies(l->gameObject());
  for (Story* s : l->gameObject()->GetComponentsInChildren<Story>()) s->Playing();
  // EnterLevel ensured no painter for a story level; here it also goes without the boy and
  // StartPlay, and just its bodies and props are set going.
  if (!l->storyLevel()) {
    StartBoy(l);
    l->StartPlay();
  }
  if (!TestScene())
    if (HintMgr* hint = HintMgr::Current()) hint->OnStopShake(true);
}

void GameLevelMgr::Win() {
  auto& hooks = GameHooks::Get();
  if (HintMgr* hint = HintMgr::Current()) hint->OnStopShake(true);
  if (level)
    for (Story* s : level->gameObject()->GetComponentsInChildren<Story>()) s->Win();
  // In a test scene the props react to the win, but nothing is saved, captured or ranked.
  if (TestScene()) return;

  // Stars, progress and score in one synced commit, written off this thread once Win returns; the
  // panel shows the stars when it is on disk.
  PlayerPrefs::Batch batch;
  // Taken once, so each record of this win names the same level even if a call below changes the
  // current one.
  const int chap = currentChapIndex, lvl = currentLevelIndex;
  const std::string starKey = "level_" + std::to_string(chap) + "_" + std::to_string(lvl);
  // A first win means there is no star record yet, so this has to be read before SetLevelStar
  // stores one.
  const bool firstWin = !PlayerPrefs::HasKey(starKey);
  if (hooks.levelBoxFirstWin) hooks.levelBoxFirstWin(firstWin);

  const int oldStar = DataMgr::GetLevelStar(chap, lvl);
  // The best result is kept and a win earns at least one star: 2 before and 3 now saves 3, 3
  // before and 1 now keeps 3, and 0 with 0 saves 1.
  const int newStar = std::max(oldStar, std::max(CurrStar, 1));
  DataMgr::SetLevelStar(chap, lvl, newStar);
  // The tile is redrawn below, its picture by Update once the new one is on disk.
  if (CaptureScreen(false, false) &&
      std::find(newPictures_.begin(), newPictures_.end(), std::pair{chap, lvl}) == newPictures_.end())
    newPictures_.emplace_back(chap, lvl);

  // Both the loaded level and the chapter table must say it is no story level before the win
  // counts towards progress, rank and reward box.
  if (!IsStoryLevel() && !DataMgr::IsStoryLevel(chap, lvl)) {
    DataMgr::SetMaxLevel(chap, lvl);
    if (GameController* c = Controller(); c && c->RankDateMgr)
      c->RankDateMgr->SetLevelScore(chap, lvl, GetLevelScore());
    // Follows SetMaxLevel, because it compares the highest level with the configured threshold.
    TrySetRankInfo();
    // Just the gain is added: going from 2 to 3 stars adds 1, and a repeat without improvement
    // adds 0.
    DataMgr::OnAddRwardBoxStar(newStar - oldStar, false);
  }
  if (UIMgr* ui = UIMgr::Current(); ui && ui->startView) ui->startView->OnLevelWin();
  ++winCount;
}

void GameLevelMgr::TrySetRankInfo() {
  GameController* c = Controller();
  const GameConfig* config = c ? c->gameConfig() : nullptr;
  if (!config) return;
  if (DataMgr::GetMaxLevel() < config->BeginSetRankInfoLevel || Time::time() < lastSetRankInfoTime) return;
  if (c->RankDateMgr) {
    c->RankDateMgr->OnSetRankInfo();
    c->RankDateMgr->OnGetRankInfos();
  }
  // Despite its name, this holds the earliest time for the next update. With an interval of 30, an
  // update at 100 sets 130, and wins before then send nothing.
  lastSetRankInfoTime = Time::time() + config->UpdateRankInfoInterval;
}

int GameLevelMgr::GetLevelScore() const {
  if (!level) return 0;
  // With ink3 at 500, using 320 scores 180 and using 600 scores 0. Subtracting in 64 bits keeps
  // extreme values from overflowing before the clamp.
  return static_cast<int>(std::clamp<int64_t>(int64_t{level->ink3} - UsedInk(level->gameObject()), 0, INT32_MAX));
}

GameLevelMgr::~GameLevelMgr() { WaitForThumbnail(); }

// Blocks until the writer ends and returns its success once. Taking the result empties the future,
// so a further call returns true at once, as it does before the first capture.
bool GameLevelMgr::WaitForThumbnail() { return thumbnail_.valid() ? thumbnail_.get() : true; }

void GameLevelMgr::Update() {
  if (newPictures_.empty()) return;
  // A wait of zero seconds only polls, so a slow writer does not hold up the frame.
  if (thumbnail_.valid() && thumbnail_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  if (UIMgr* ui = UIMgr::Current(); ui && ui->startView)
    for (auto [chap, lvl] : newPictures_) ui->startView->UpdateIcon(chap, lvl);
  // Emptied even when there is no start view to redraw, so the list does not grow from win to win.
  newPictures_.clear();
}

// With wait, the result tells whether the file was written. Without it, true means only that the
// writer was started; its outcome comes from WaitForThumbnail.
bool GameLevelMgr::CaptureScreen(bool dev, bool wait) {
  WaitForThumbnail();  // one writer a file at a time
  if (!level) {
    Log::Warning("GameLevelMgr.CaptureScreen: no level is loaded");
    return false;
  }
  Camera* camera = Camera::main();
  if (!camera) {
    Log::Error("GameLevelMgr.CaptureScreen: no main camera");
    return false;
  }
  RenderSystem* render = ThumbnailRenderer();
  if (!render) {
    Log::Error("GameLevelMgr.CaptureScreen: no engine to draw with");
    return false;
  }
  std::string name = level->gameObject()->name;
  static const std::string kClone = "(Clone)";
  // An instance named "Cave(Clone)" is saved as "Cave", so each instance of a template writes to
  // the same file.
  if (name.size() >= kClone.size() && name.compare(name.size() - kClone.size(), kClone.size(), kClone) == 0)
    name.resize(name.size() - kClone.size());
  std::string folder = dev ? AppInfo::SourceAssetsPath() + "/levelbg" : AppInfo::DataPath();
  if (folder.empty() || name.empty()) {
    Log::Error("GameLevelMgr.CaptureScreen: no folder or no name for the thumbnail of '", name, "'");
    return false;
  }
  // Only the square kept is drawn; the rest of the picture would be thrown away.
  auto shot = render->RenderCameraLater(camera, kShotWidth, kShotHeight, 0, kShotY, kShotSize, kShotSize);
  // Owns its strings and the requested shot, because it may run on another thread after this
  // function has returned and the level is gone.
  auto write = [shot = std::move(shot), folder, path = folder + "/" + name + ".png"] {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Written aside and renamed: a reader sees the old picture or the new one, never half of one.
    const std::string part = path + ".part";
    // A failed save returns before the rename, which leaves the earlier picture in place.
    if (!SavePng(shot(), part, false)) return false;
    std::filesystem::rename(part, path, ec);
    if (ec) Log::Error("GameLevelMgr.CaptureScreen: cannot move the thumbnail to ", path, ": ", ec.message());
    return !ec;
  };
  if (wait) return write();
  // The async policy is needed: a deferred task would never report ready to the poll in Update.
  // The wait at the top has emptied the old future, so this assignment does not block on it.
  thumbnail_ = std::async(std::launch::async, std::move(write));
  return true;
}

}  // namespace ib
