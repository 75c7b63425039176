/*
 * Looks up the controller and its level afresh on each call and tests both for null, so callers
 * need not keep a level pointer across a restart.
 */
#include "actors/ActorCalls.h"

#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Engine.h"
#include "services/GameLog.h"
#include "ui/HintMgr.h"

namespace ib {

namespace actors {

Level* CurrentLevel() {
  GameController* gc = GameController::Instance.get();
  return gc ? gc->level() : nullptr;
}

bool TestScene() {
  GameController* gc = GameController::Instance.get();
  return gc && gc->testscene;
}

bool LevelEnded() {
  Level* l = CurrentLevel();
  return l && l->GetEndState();
}

void RestartLevel(const std::string& reason) {
  // A reason that does not parse records nothing, but the restart and the hint count still go
  // ahead.
  if (auto log = GameLog::ParseFinishLog(reason)) GameLog::SetStageData(Time::time(), *log);
  if (GameController* gc = GameController::Instance.get()) gc->EnterCurrentLevel(true);
  if (HintMgr* hint = HintMgr::Current()) hint->LoseLevel();
}

}  // namespace actors
}  // namespace ib
