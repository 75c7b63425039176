#include "flow/GameHooks.h"

#include <cstdio>

#include "flow/GameController.h"
#include "platform/Log.h"

namespace ib {

GameHooks& GameHooks::Get() {
  static GameHooks hooks;
  return hooks;
}

void GameHooks::Reset() { Get() = GameHooks(); }

namespace {

// The gameplay log keeps quiet in test-scene mode; so does its stand-in.
bool StageLogOff() { return GameController::Instance && GameController::Instance->testscene; }

int CurrentLevelNo() { return GameController::Instance ? GameController::Instance->GetCurLevelNo() : -1; }

}  // namespace

void GameHooks::BuildData(int level) {
  if (auto& h = Get().logBuildData) return h(level);
  if (StageLogOff()) return;
  Log::Info("stage BUILD level ", level);
}

void GameHooks::SetStageData(float time, const std::string& reason) {
  if (auto& watch = Get().onStageData) watch(time, reason);
  if (auto& h = Get().logSetStageData) return h(time, reason);
  if (StageLogOff()) return;
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", time);
  Log::Info("stage ", reason, " level ", CurrentLevelNo(), " at ", t, " s");
}

void GameHooks::LogEnterLevel() {
  if (auto& h = Get().logEnterLevel) h();
}

}  // namespace ib
