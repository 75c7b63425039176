/*
 * Runs one level from setup to its end. Start registers the level with the controller and prepares
 * its contents; a puzzle level then gets its characters found and put in idle, while a story level
 * stops the background music. Requests for the boy's animations pass through PlayBoyAnimation,
 * which drives the state machine, the face and the end flag and then hands over to PlayBoyAudio.
 * StartPlay clears that flag again. EndAnimation records the win, then shows the win view for a
 * puzzle level or leads a story on to the next level.
 */
#include "flow/Level.h"

#include <algorithm>
#include <cstdint>

#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/LevelBodies.h"
#include "flow/StoryProps.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Rigidbody2D.h"
#include "platform/Timeline.h"
#include "platform/Tween.h"
#include "platform/UISelectable.h"
#include "services/GameSound.h"
#include "ui/GuideItem.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"

namespace ib {

namespace {

RegisterComponent<Level> reg("Level", [](auto& f) {
  f.Field("ink1", &Level::ink1);
  f.Field("ink2", &Level::ink2);
  f.Field("ink3", &Level::ink3);
  f.Field("levelName", &Level::levelName);
  f.Field("nextBtn", &Level::nextBtn);
  f.Field("onClickBtn", &Level::onClickBtn);
  f.Field("timeLine", &Level::timeLine);
  f.Field("guideItem", &Level::guideItem);
  f.Method("EndAnimation", &Level::EndAnimation);
  f.Method("onSkipStory", &Level::onSkipStory);
  f.Method("onAddStorySpeed", &Level::onAddStorySpeed);
});

// How a request starts on the boy's state machine.
enum class Start { StateWithSide, State, Trigger, Nothing };

// The meaning of name depends on start: a state, a trigger, or a stem that gets "Left" or "Right"
// appended, so "Happy" plays "HappyLeft" or "HappyRight".
struct BoyEntry {
  const char* name;
  Start start;
};

// Indexed by the request's number (EAnimation).
constexpr BoyEntry kBoyTable[] = {
    {"idle", Start::StateWithSide},    {"Happy", Start::StateWithSide}, {"Run", Start::State},
    {"DropBeg", Start::StateWithSide}, {"Cry", Start::StateWithSide},   {"DropEnd", Start::StateWithSide},
    {"Slip", Start::Nothing},          {"parkourleft", Start::Trigger}, {"parkourright", Start::Trigger},
    {"Shake", Start::Nothing},         {"FlyLeft", Start::State},       {"FlyRight", Start::State},
};
// Taken from the table, so the constructor's loop and the range check in PlayBoyAnimation follow
// when a row is added. Rows must stay in the order of EAnimation.
constexpr int kBoyRequests = static_cast<int>(sizeof kBoyTable / sizeof kBoyTable[0]);

UIGameView* GameView() {
  GameController* c = GameController::Instance.get();
  return c && c->uimgr ? c->uimgr->gameView.get() : nullptr;
}

constexpr int kIdle = static_cast<int>(EAnimation::Idle), kHappy = static_cast<int>(EAnimation::Happy),
              kRun = static_cast<int>(EAnimation::Run), kCry = static_cast<int>(EAnimation::Cry),
              kDropEnd = static_cast<int>(EAnimation::DropEnd);

}  // namespace

// Stores the bare table names, without the side that PlayBoyAnimation appends.
Level::Level() {
  for (int i = 0; i < kBoyRequests; ++i) animationDic[static_cast<EAnimation>(i)] = kBoyTable[i].name;
}

// Searching backwards from position 0 can match only at the very start, so "story3" counts and
// "mystory" does not.
bool Level::storyLevel() const { return gameObject()->name.rfind("story", 0) == 0; }

// Both comparisons are strict. With the defaults 30, 60 and 100, using 39 leaves 61 and earns 3
// stars, using 40 leaves 60 and earns 2, and using 70 leaves 30 and earns 1.
int Level::StarsForInk(int usedInk) const {
  int left = static_cast<int>(std::clamp<int64_t>(int64_t{ink3} - usedInk, 0, INT32_MAX));  // no overflow at any ink
  return left > ink2 ? 3 : (left > ink1 ? 2 : 1);
}

Animator* Level::boyAnimator() const { return _boyAnimator.get(); }

void Level::Start() {
  GameController* c = GameController::Instance.get();
  if (c) c->SetLevel(this);
  GameObject* root = gameObject();
  // Nested prefab instances are rebuilt before the searches below, which would otherwise miss what
  // the rebuild creates.
  for (PrefabInstance* p : root->GetComponentsInChildren<PrefabInstance>()) p->Rebuild();
  ball = FindBoyBody(root);
  if (c) c->Begin();
  if (!storyLevel()) {
    // Must come before the calls that follow: they reach the boy and girl through the references
    // filled here and do nothing while those are null. The idle request also needs ball, set
    // above, to pick its side.
    FindCharacters(this, _boyAnimator);
    PlayBoyAnimation(EAnimation::Idle);
    InitBoyHandFlower(false);
    PlayGirlAnimation(EAnimation_GIRL::Idle);
  } else if (GameSound* s = GameSound::Instance()) {
    s->StopPlay(GameSound::AUDIOCLASS::BGM);
  }

  // A level without flowers gets 0 here, so HasPass holds from the start and the view is told not
  // to show the counter.
  flowerNeeds = static_cast<int>(GameObject::FindGameObjectsWithTag("Flower").size());
  Log::Info("flower need:", flowerNeeds);
  if (UIGameView* view = GameView()) {
    view->ShowFlower(flowerNeeds > 0, 0, flowerNeeds);
    if (storyLevel()) view->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
  }

  if (const GameConfig* config = c ? c->gameConfig() : nullptr)
    GiveStaticBodiesMaterial(root, config->physicsMaterial.path);

  if (nextBtn) {
    nextBtn->onClick.AddListener([this] { onSkipStory(); });
    // The skip button starts hidden; a tap on the story area brings it up through onAddStorySpeed.
    nextBtn->gameObject()->SetActive(false);
  }
  if (onClickBtn) onClickBtn->onClick.AddListener([this] { onAddStorySpeed(); });
}

void Level::StartPlay() {
  _gameEnd = false;
  BoliBroke();
  for (auto& g : guideItem)
    if (g && g->isLevelBeginTrigger) g->OnOverTrigger();
}

// A number outside the table is logged and changes nothing. Without a state machine only the
// animation is left out: face, end flag and sound are still handled.
void Level::PlayBoyAnimation(EAnimation a) {
  const int i = static_cast<int>(a);
  if (i < 0 || i >= kBoyRequests) {
    Log::Error("Level.PlayBoyAnimation: no animation ", i);
    return;
  }
  if (Animator* anim = _boyAnimator.get()) {
    const BoyEntry& e = kBoyTable[i];
    // Without a ball BoyIsLeft is false, so the "Right" state is played.
    const std::string side = BoyIsLeft(this) ? "Left" : "Right";
    switch (e.start) {
      case Start::StateWithSide:
        anim->Play(std::string(e.name) + side);
        break;
      case Start::State:
        anim->Play(e.name);
        break;
      case Start::Trigger:
        anim->SetTrigger(e.name);
        break;
      case Start::Nothing:
        break;
    }
  }
  // Face 2 goes with idle and happy, 3 with crying and 1 with the rest. Happy and cry also end the
  // level, so GetEndState stays true until the next StartPlay.
  int face = 1;
  if (i == kIdle) face = 2;
  if (i == kHappy) face = 2, SetEnd();
  if (i == kCry) face = 3, SetEnd();
  SetBoyFace(this, face);
  PlayBoyAudio(a);
}

void Level::PlayBoyAudio(EAnimation a) {
  const int i = static_cast<int>(a);
  // Comes before the check for a sound service, so the idle state is kept up to date even without
  // sound.
  SetBoyIdle(this, i == kIdle);
  GameSound* s = GameSound::Instance();
  if (!s) return;
  switch (i) {
    case kHappy:
      s->LowerBGMSound(true);
      s->settlementPlay(GameSound::STATE_SETTLEMENT::WIN);
      break;
    case kRun:
      s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_RUN);
      break;
    case kCry:
      s->settlementPlay(GameSound::STATE_SETTLEMENT::LOSE);
      break;
    case kDropEnd:
      s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_FALLDOWN);
      break;
    default:
      break;
  }
}

void Level::BoyReRun() {
  if (GameSound* s = GameSound::Instance()) s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_RUN);
}

void Level::PlayGirlAnimation(EAnimation_GIRL triggerName) { PlayGirlAnim(this, triggerName); }

void Level::SetTrigger(const std::string& s, float value) {
  if (Animator* anim = _boyAnimator.get()) anim->SetFloat(s, value);
}

void Level::SetAnimatorSpeed(float value) {
  if (Animator* anim = _boyAnimator.get()) anim->speed = value;
}

void Level::InitBoyHandFlower(bool isShow) { ShowBoyFlower(this, isShow); }

void Level::AddFlower() {
  ++flowerCount;
  if (UIGameView* view = GameView()) view->ShowFlower(flowerNeeds > 0, flowerCount, flowerNeeds);
}

void Level::StopAll() { StopBodies(gameObject()); }

void Level::BoliBroke() { AllowGlassToBreak(gameObject()); }

// For a story in a test scene the win is still recorded, but no next level is entered.
void Level::EndAnimation() {
  GameController* c = GameController::Instance.get();
  if (!c) return;
  if (!storyLevel()) {
    c->Win();
    StopAll();
    if (UIGameView* view = GameView()) view->ShowWin();
    return;
  }
  if (GameSound* s = GameSound::Instance()) s->BGMChange(GameSound::STATE_BGM::BOOK);
  c->Win();
  if (c->testscene) return;
  // A short tween on the level root first, so that the transition starts on a later frame.
  auto tween = Tweens::MoveX(transform(), 0.001f, 0.001f);
  tween->SetTarget(gameObject());
  tween->OnComplete([] {
    // Captures nothing and looks the controller up again when it runs, so it does not depend on
    // this level still existing by then.
    auto next = [] {
      if (GameController* gc = GameController::Instance.get()) gc->EnterNextLevel();
    };
    UIBlack::Run(next);
  });
}

// True while a tip has been triggered but is not over. Empty slots are skipped, and a level
// without tips gives false.
bool Level::CheckGuideing() const {
  for (auto& g : guideItem)
    if (g && g->bTrigger && !g->bTriggerOver) return true;
  return false;
}

bool Level::CheckGuideTipsOver() const {
  for (auto& g : guideItem)
    if (g && !g->CheckTipsOver()) return false;
  return true;
}

// Jumps the timeline to its end instead of stopping it. Without a timeline the tap has no effect.
void Level::onSkipStory() {
  if (!timeLine) return;
  if (nextBtn) nextBtn->gameObject()->SetActive(true);
  timeLine->SetTime(timeLine->duration());
}

void Level::onAddStorySpeed() {
  if (!timeLine) return;
  if (nextBtn && !nextBtn->gameObject()->activeSelf()) nextBtn->gameObject()->SetActive(true);
  // Each tap moves one second ahead, capped at the end: in a 10 second story a tap at 9.5 lands on
  // 10.
  timeLine->SetTime(std::min(timeLine->time() + 1.0, timeLine->duration()));
}

}  // namespace ib
