#include "flow/LevelRunner.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/DataMgr.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "flow/LevelBodies.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Rigidbody2D.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"

namespace ib {

namespace {

// Loading a level takes a few frames; this many means it will not come.
constexpr int kLoadFrames = 600;

bool IsLoss(const std::string& reason) {
  return reason == "FALLDOWN" || reason == "DEATHTRIGGER" || reason == "NOFLOWER";
}

}  // namespace

InputScript LevelRunner::StrokesToScript(const std::vector<std::vector<Vector2>>& strokes, int firstFrame, int gap) {
  InputScript script;
  int frame = firstFrame;
  for (const auto& stroke : strokes) {
    if (stroke.empty()) continue;
    InputScript::Line line;
    line.action = InputScript::Line::Down;
    line.frame = frame;
    line.pos = stroke.front();
    script.Add(line);
    line.action = InputScript::Line::Move;
    for (size_t i = 1; i < stroke.size(); ++i) {
      line.frame = ++frame;
      line.pos = stroke[i];
      script.Add(line);
    }
    line.action = InputScript::Line::Up;
    line.frame = ++frame;
    line.pos = stroke.back();
    script.Add(line);
    frame += gap + 1;
  }
  return script;
}

void LevelRunner::Start() {
  Ref<LevelRunner> self = this;
  auto previous = GameHooks::Get().onStageData;
  GameHooks::Get().onStageData = [self, previous](float time, const std::string& reason) {
    if (previous) previous(time, reason);
    if (LevelRunner* r = self.get()) r->OnStage(reason);
  };
  hooked_ = true;
}

void LevelRunner::OnDestroy() {
  if (hooked_) GameHooks::Get().onStageData = nullptr;
}

void LevelRunner::OnStage(const std::string& reason) {
  if (phase_ != Phase::Playing || !IsLoss(reason) || !lastLoss_.empty()) return;
  lastLoss_ = reason;
  // The level is about to be entered again: keep what this attempt used.
  GameController* c = GameController::Instance.get();
  Level* l = c ? c->level() : nullptr;
  lossInk_ = l ? UsedInk(l->gameObject()) : 0;
}

void LevelRunner::Update() {
  GameController* c = GameController::Instance.get();
  if (phase_ == Phase::Done) return;
  if (!c || !c->GameLevelMgr) {
    if (++waitFrames_ > kLoadFrames) Finish("ERROR", "NOCONTROLLER");
    return;
  }
  GameLevelMgr& mgr = *c->GameLevelMgr;
  switch (phase_) {
    case Phase::Entering:
      // The controller's own start may have asked for a level; this request replaces it.
      enterSeen_ = mgr.enterCount;
      winSeen_ = mgr.winCount;
      waitFrames_ = 0;
      // A returning player's title screen would stand over the level played here.
      if (c->uimgr && c->uimgr->logo) c->uimgr->logo->Show(false);
      c->EnterLevel(chapter, level, true);
      phase_ = Phase::Loading;
      return;
    case Phase::Loading:
      if (mgr.enterCount == enterSeen_) {
        if (++waitFrames_ > kLoadFrames) Finish("ERROR", "LOAD_FAILED");
        return;
      }
      if (mgr.currentChapIndex != chapter || mgr.currentLevelIndex != level) {
        Finish("ERROR", "NO_SUCH_LEVEL");
        return;
      }
      enterSeen_ = mgr.enterCount;
      startTime_ = Time::time();
      frame_ = 0;
      // A story level has no hint: solving it is watching it to the end.
      if (solve && !hasScript && !(c->level() && c->level()->storyLevel())) {
        auto strokes = HintStrokes(c->level());
        if (strokes.empty()) {
          Finish("ERROR", "NOHINT");
          return;
        }
        script = StrokesToScript(strokes, 1);
        hasScript = true;
      }
      phase_ = Phase::Playing;
      simStart_ = std::chrono::steady_clock::now();
      return;
    case Phase::Playing:
      break;
    case Phase::Done:
      return;
  }
  if (mgr.winCount != winSeen_) return Finish("WIN", "WIN");
  if (!lastLoss_.empty()) return Finish("LOSE", lastLoss_);
  if (mgr.enterCount != enterSeen_) return Finish("LOSE", "RESTART");
  if (Time::time() - startTime_ >= timeLimit) return Finish("TIMEOUT", "TIMEOUT");
  // Events pushed now are read at the next frame's input stage.
  if (hasScript) script.Feed(frame_);
  ++frame_;
}

void LevelRunner::Finish(const std::string& result, const std::string& reason) {
  if (phase_ == Phase::Done) return;
  phase_before_done_ = phase_;
  phase_ = Phase::Done;
  result_ = result;
  GameController* c = GameController::Instance.get();
  Level* l = c ? c->level() : nullptr;
  OrderedJson out;
  out["result"] = result;
  out["reason"] = reason;
  out["chapter"] = chapter;
  out["level"] = level;
  out["stars"] = result == "WIN" ? DataMgr::GetLevelStar(chapter, level) : 0;
  out["ink"] = result == "LOSE" && lossInk_ >= 0 ? lossInk_ : (l ? UsedInk(l->gameObject()) : 0);
  out["score"] = result == "WIN" && c ? c->GetLevelScore() : 0;
  out["frames"] = frame_;
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  Log::Info("play: ", out.dump());
  if (phase_before_done_ == Phase::Playing) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - simStart_).count();
    // Game time is scaled time: slowed while a line is drawn, so not frames / 60.
    Log::Info("play: simulated ", frame_, " frames (", Time::time() - startTime_, " game s) in ", ms, " ms");
  }
  if (l) {
    // Every body's final pose, bit for bit: two runs of one level must agree.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
      uint32_t b;
      std::memcpy(&b, &f, sizeof b);
      h = (h ^ b) * 1099511628211ull;
    };
    int bodies = 0;
    for (Rigidbody2D* b : l->gameObject()->GetComponentsInChildren<Rigidbody2D>(true)) {
      Vector3 p = b->transform()->position();
      mix(p.x);
      mix(p.y);
      mix(b->transform()->eulerAngles().z);
      ++bodies;
    }
    Log::Info("play: final state of ", bodies, " bodies: ", h);
  }
  if (Engine* e = Engine::Current()) e->Quit();
}

}  // namespace ib
