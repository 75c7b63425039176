/*
 * Runs the girl's visual and decides the level when the boy reaches her. FixedUpdate keeps the
 * object on her body, and each trigger-stay callback goes to Meet, which ignores a falling boy and
 * otherwise ends the level once. With HasPass true it celebrates and calls the controller's Win
 * after kMeetingDelay; if not, both cry and a delayed call sets destoy, which Update turns into
 * one restart. PlayGirlAnim maps a request to an animator name, holds back some changes until they
 * are repeated, and sets the face.
 */
#include "actors/Switch.h"

#include "actors/ActorCalls.h"
#include "actors/Ball.h"
#include "actors/BoyEvent.h"
#include "actors/GirlBall.h"
#include "data/DataMgr.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Tween.h"
#include "services/GameLog.h"
#include "services/PhoneVibrate.h"
#include "ui/UIGameView.h"

namespace ib {

namespace {
// Requests the girl's state machine starts by a trigger; the others play their state.
bool StartedByTrigger(EAnimation_GIRL a) {
  return a == EAnimation_GIRL::Idle || a == EAnimation_GIRL::Shake || a == EAnimation_GIRL::TanZuo;
}
}  // namespace

void Switch::Awake() {
  // PlayGirlAnim hands these strings to the animator as they are, so they must match its state and
  // trigger names, including the small z in Tanzuo.
  animationDic = {{EAnimation_GIRL::Idle, "Idle"},   {EAnimation_GIRL::Shake, "Shake"},
                  {EAnimation_GIRL::Drop, "Drop"},   {EAnimation_GIRL::TanZuo, "Tanzuo"},
                  {EAnimation_GIRL::Happy, "Happy"}, {EAnimation_GIRL::Cry, "Cry"}};
}

void Switch::Start() {
  _girlAnimator = GetComponentInChildren<Animator>();
  if (GameObject* h = heart.get()) h->SetActive(false);
}

void Switch::Update() {
  if (!destoy) return;
  // Once: the level may take a few frames to reload.
  destoy = false;
  actors::RestartLevel("NOFLOWER");
}

void Switch::FixedUpdate() {
  // The member GirlBall hides the class of the same name in this scope, hence the qualified type.
  if (::ib::GirlBall* body = GirlBall.get()) transform()->SetPosition(body->transform()->position());
}

void Switch::OnTriggerStay2D(Collider2D* other) { Meet(other); }

void Switch::Meet(Collider2D* other) {
  Level* level = actors::CurrentLevel();
  if (!actors::TestScene() && level && level->GetEndState()) return;
  if (!other || !other->CompareTag("Player")) return;
  // The boy falling onto her passes through, and she stays where she is.
  if (BoyEvent::IsDrop()) {
    if (::ib::GirlBall* body = GirlBall.get()) {
      if (body->_ballCollider) body->_ballCollider->SetEnabled(false);
      if (body->_rigi) body->_rigi->SetConstraints(RigidbodyConstraints2D::FreezeAll);
    }
    // Returning without setting met_ lets a later stay callback count as the meeting once the drop
    // state is over.
    return;
  }
  if (!other->GetComponent<Ball>()) return;
  // Without a level there is nothing to win or lose.
  if (!level || met_) return;
  met_ = true;
  level->SetEnd();
  Ref<Switch> self(this);
  if (level->HasPass()) {
    if (GameObject* h = heart.get()) h->SetActive(true);
    level->StopAll();
    PlayGirlAnim(EAnimation_GIRL::Happy, false);
    level->PlayBoyAnimation(EAnimation::Happy);
    PhoneVibrate::Vibrate();
    GameLog::SetStageData(Time::time(), StageNode::FinishLog::WIN);
    Tweens::DelayedCall(kMeetingDelay, [] {
      GameController* gc = GameController::Instance.get();
      if (!gc) return;
      UIGameView* view = gc->uimgr ? gc->uimgr->gameView.get() : nullptr;
      // The old star count is read before Win runs, so the view gets the value from before this
      // victory.
      if (view) view->SetOldStarValue(DataMgr::GetLevelStar(gc->GetCurrentChapIndex(), gc->GetCurrentLevelIndex()));
      gc->Win();
      if (!gc->testscene && view) view->ShowWin();
    })->SetTarget(gameObject());
  } else {
    level->StopAll();
    level->PlayBoyAnimation(EAnimation::Cry);
    PlayGirlAnim(EAnimation_GIRL::Cry, false);
    Tweens::DelayedCall(kMeetingDelay, [self] {
      if (self) self->destoy = true;
    })->SetTarget(gameObject());
  }
}

void Switch::PlayGirlAnim(EAnimation_GIRL animName, bool force) {
  auto entry = animationDic.find(animName);
  if (entry == animationDic.end()) {
    Log::Error("Switch: ", gameObject()->Path(), ": the girl has no animation ", AnimationName(animName));
    return;
  }
  bool debounced =
      animName == EAnimation_GIRL::Idle || animName == EAnimation_GIRL::Shake || animName == EAnimation_GIRL::Drop;
  // After Idle, the first Shake only becomes lastAnim and the second one plays. After Drop, the
  // first Idle also sets idleafterdrop, so the second Idle shows face 5 instead of 1. TanZuo,
  // Happy and Cry never wait.
  if (!force && debounced && animName != lastAnim) {
    if (animName != EAnimation_GIRL::Drop && lastAnim == EAnimation_GIRL::Drop) idleafterdrop = true;
    lastAnim = animName;
    return;
  }
  lastAnim = animName;
  if (Animator* anim = _girlAnimator.get()) {
    // A request for the state already running returns here and leaves the face as it is; without
    // an animator the face still changes.
    if (anim->GetCurrentAnimatorStateInfo(0).IsName(entry->second)) return;
    if (StartedByTrigger(animName))
      anim->SetTrigger(entry->second);
    else
      anim->Play(entry->second);
  }
  int face = 1;
  switch (animName) {
    case EAnimation_GIRL::Idle:
      face = idleafterdrop ? 5 : 1;
      break;
    case EAnimation_GIRL::Shake:
      face = 5;
      break;
    case EAnimation_GIRL::Drop:
      face = 4;
      break;
    case EAnimation_GIRL::TanZuo:
      face = 6;
      break;
    case EAnimation_GIRL::Happy:
      face = 2;
      break;
    case EAnimation_GIRL::Cry:
      face = 3;
      break;
    default:
      break;
  }
  SetBiaoqing(face);
}

void Switch::SetBoyBody() {}

static RegisterComponent<Switch> kSwitchReg("Switch", [](auto& f) {
  f.template Inherit<Biaoqing>();
  f.Field("heart", &Switch::heart);
  f.Field("GirlBall", &Switch::GirlBall);
  f.Method("SetBoyBody", &Switch::SetBoyBody);
});

}  // namespace ib
