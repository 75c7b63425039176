// A frame of the game as a player sees it, at the 640 x 1136 reference
// screen: the main scene with its screens over chapter one's first level,
// the whole engine frame (input, scripts, physics, tweens, animation) and the
// software render of the level and the UI. The budget is one frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "flow/GameApp.h"
#include "flow/GameController.h"
#include "flow/LevelBodies.h"
#include "flow/LevelRunner.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Render.h"
#include "ui/FlatArt.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"
#include "ui/UiLevelBgController.h"

namespace {

using namespace ib;

constexpr double kBudgetMs = 1000.0 / 60.0;

struct Game {
  std::string dir;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<GameApp> app;
  RenderSystem* rs = nullptr;

  Game() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ib-bench-screens-XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    Log::SetStderrLevel(LogLevel::Error);
    app = std::make_unique<GameApp>(*engine);
    GameOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.assetsDir = std::string(IB_SOURCE_DIR) + "/assets";
    app->Boot(o);
    Screen::SetSize(640, 1136);
    rs = engine->GetOrAddSystem<RenderSystem>();
    rs->drawEveryFrame = false;
    for (int i = 0; i < 120 && !Controller()->level(); ++i) engine->Frame(1.0 / 60);
  }
  ~Game() {
    app.reset();
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  GameController* Controller() const { return GameController::Instance.get(); }
  /// The level's hint drawn as touches, so the frame has lines and a running boy.
  void DrawHint() {
    InputScript s = LevelRunner::StrokesToScript(HintStrokes(Controller()->level()), 0, 4);
    for (int f = 0; f <= s.lastFrame() + 1; ++f) {
      s.Feed(f);
      engine->Frame(1.0 / 60);
    }
  }
  void Frame() {
    engine->Frame(1.0 / 60);
    rs->RenderFrame();
  }
};

void Report(benchmark::State& state) { state.counters["budget_ms"] = kBudgetMs; }

void BM_InLevelViewFrame(benchmark::State& state) {
  Game g;
  if (!g.Controller() || !g.Controller()->level()) {
    state.SkipWithError("no level entered");
    return;
  }
  g.DrawHint();
  // The run goes on for seconds of game time and the boy wins: keep the view a level's view.
  GameObject* panel = g.Controller()->uimgr->gameView->winview.get();
  for (auto _ : state) {
    g.Frame();
    if (panel && panel->activeSelf()) panel->SetActive(false);
  }
  Report(state);
}
BENCHMARK(BM_InLevelViewFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same level and lines with the in-level view hidden: what the screens add.
void BM_LevelWithoutViewFrame(benchmark::State& state) {
  Game g;
  GameController* c = g.Controller();
  if (!c || !c->level() || !c->uimgr || !c->uimgr->gameView) {
    state.SkipWithError("no level or no screens");
    return;
  }
  g.DrawHint();
  c->uimgr->gameView->gameObject()->SetActive(false);
  for (auto _ : state) g.Frame();
  Report(state);
}
BENCHMARK(BM_LevelWithoutViewFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same again without the level's backdrop and its effect: the difference
// to the frame above is what the backgrounds cost.
void BM_LevelWithoutViewOrBackdropFrame(benchmark::State& state) {
  Game g;
  GameController* c = g.Controller();
  UiLevelBgController* bg = UiLevelBgController::Instance.get();
  if (!c || !c->level() || !c->uimgr || !c->uimgr->gameView || !bg || !bg->LevelBg) {
    state.SkipWithError("no level, screens or backdrop");
    return;
  }
  g.DrawHint();
  c->uimgr->gameView->gameObject()->SetActive(false);
  bg->LevelBg->SetEnabled(false);
  bg->OnShowOrHideBgEffect(false);
  if (Camera* cam = Camera::main()) cam->backgroundColor = Color{0.95f, 0.95f, 0.92f, 1};
  for (auto _ : state) g.Frame();
  Report(state);
}
BENCHMARK(BM_LevelWithoutViewOrBackdropFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WinPanelFrame(benchmark::State& state) {
  Game g;
  GameController* c = g.Controller();
  if (!c || !c->level() || !c->uimgr || !c->uimgr->gameView) {
    state.SkipWithError("no level or no screens");
    return;
  }
  c->uimgr->gameView->ShowRealWin();
  for (auto _ : state) g.Frame();
  Report(state);
}
BENCHMARK(BM_WinPanelFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a win costs the game thread: the stars and progress written to the
// store and the thumbnail drawn; the store's commit and the thumbnail's
// encoding run on workers, waited for outside the timing. A replay (first:0) finds its values stored already,
// which the store skips writing; a fresh player's first win (first:1)
// writes each one to the disk.
void BM_WinOnTheGameThread(benchmark::State& state) {
  Game g;
  GameController* c = g.Controller();
  if (!c || !c->level()) {
    state.SkipWithError("no level entered");
    return;
  }
  const bool first = state.range(0) != 0;
  g.DrawHint();
  for (auto _ : state) {
    c->Win();
    state.PauseTiming();
    c->GameLevelMgr->WaitForThumbnail();
    PlayerPrefs::Save();  // the win's commit, off the game thread
    if (first) PlayerPrefs::DeleteAll();
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_WinOnTheGameThread)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
