#include "flow/DevLevelShortcuts.h"

#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace ib {

namespace {
RegisterComponent<DevLevelShortcuts> reg("DevLevelShortcuts", [](auto& f) {
  f.Field("nextLevelDelay", &DevLevelShortcuts::nextLevelDelay);
});
}  // namespace

void DevLevelShortcuts::Update() {
  GameController* c = GameController::Instance.get();
  if (!c || !c->GameLevelMgr) return;
  if (!startChecked_) {
    startChecked_ = true;
    // Without a title screen a returning player would look at an empty window: play on instead.
    const GameConfig* config = c->gameConfig();
    if (nextLevelDelay >= 0 && !GameHooks::Get().logoShow && !c->level() && config &&
        DataMgr::GetMaxLevel() >= config->startLogoLevel) {
      int chap = DataMgr::GetCurrentChap(true);
      c->EnterLevel(chap, DataMgr::GetCurrentLevel(chap, true), true);
    }
  }
  if (Input::GetKeyDown(Key::R)) {
    Log::Info("dev: retry");
    GameHooks::SetStageData(Time::time(), "RETRY");
    c->EnterCurrentLevel(true);
  } else if (Input::GetKeyDown(Key::N)) {
    Log::Info("dev: next level");
    c->EnterNextLevel();
  }
  int wins = c->GameLevelMgr->winCount;
  if (wins != seenWins_) {
    seenWins_ = wins;
    if (nextLevelDelay >= 0) {
      nextAt_ = Time::unscaledTime() + nextLevelDelay;
      wonLevel_ = c->level();
    }
  }
  // Any other level change (a story's own end, R, N, a screen) unloads the level
  // that won and so replaces the advance.
  if (nextAt_ >= 0 && (!wonLevel_ || c->level() != wonLevel_.get())) nextAt_ = -1;
  if (nextAt_ >= 0 && Time::unscaledTime() >= nextAt_) {
    nextAt_ = -1;
    c->EnterNextLevel();
  }
}

}  // namespace ib
