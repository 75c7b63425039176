/*
 * Runs a guide: a row of tips shown one after another, advanced by releasing a press. It starts
 * through OnTrigger, either from Start or from TriggerEnter after a delay, and DoTipsShow fades
 * the tip at curTipsIndex in or out. Update moves to the next tip or, after the last, calls
 * OnOverTrigger, which fades out and ends in HideAllTips. bTrigger marks a guide as started and
 * bTriggerOver as finished, and the tween callbacks hold a Ref to the item because it may be gone
 * when they run.
 */
#include "ui/GuideItem.h"

#include "actors/Ball.h"
#include "data/DataMgr.h"
#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/Collider2D.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Rigidbody2D.h"
#include "platform/UI.h"

namespace ib {

namespace {

RegisterComponent<GuideItem> regItem("GuideItem", [](auto& f) {
  f.Field("isLevelBeginTrigger", &GuideItem::isLevelBeginTrigger);
  f.Field("guidePause", &GuideItem::guidePause);
  f.Field("bFirst", &GuideItem::bFirst);
  f.Field("delayGuideTime", &GuideItem::delayGuideTime);
  f.Field("TipsCanvasGroup", &GuideItem::TipsCanvasGroup);
  f.Field("tipsShowTime", &GuideItem::tipsShowTime);
  f.Field("tipsHideTime", &GuideItem::tipsHideTime);
  f.Field("ballonManager", &GuideItem::ballonManager);
});

RegisterComponent<GuideRegion> regRegion("GuideRegion", [](auto& f) { f.Field("GuideItem", &GuideRegion::GuideItem); });

GameController* Controller() { return GameController::Instance.get(); }

bool TestScene() {
  GameController* c = Controller();
  return c && c->testscene;
}

}  // namespace

CanvasGroup* GuideItem::Tip(int index) const {
  return index >= 0 && index < static_cast<int>(TipsCanvasGroup.size()) ? TipsCanvasGroup[index].get() : nullptr;
}

bool GuideItem::CheckTipsOver() const {
  // The tips also count as over while the guide is not triggering, not just on the last tip.
  return !(CheckTriggering() && curTipsIndex < static_cast<int>(TipsCanvasGroup.size()) - 1);
}

bool GuideItem::CheckIsFirst() const {
  if (!bFirst) return true;
  GameController* c = Controller();
  if (!c) return false;
  const int chap = DataMgr::GetCurrentChap(false);
  // With bFirst set, the guide runs only if the level being played is the one DataMgr gives as
  // current.
  return c->GetCurrentChapIndex() == chap && c->GetCurrentLevelIndex() == DataMgr::GetCurrentLevel(chap, false);
}

void GuideItem::Start() {
  bTrigger = bTriggerOver = false;
  curTipsIndex = 0;
  for (auto& tip : TipsCanvasGroup)
    if (tip) tip->gameObject()->SetActive(false);
  if (CheckIsFirst() || TestScene()) {
    if (isLevelBeginTrigger) OnTrigger();
  } else {
    // Not this attempt: the guide counts as shown.
    bTrigger = bTriggerOver = true;
  }
}

void GuideItem::OnDestroy() {
  if (tipsShowTweener) tipsShowTweener->Kill();
  if (delayTriggerTweener) delayTriggerTweener->Kill();
}

void GuideItem::TriggerEnter(Collider2D* other) {
  if (isLevelBeginTrigger || bTrigger || !other) return;
  // Entering again during the delay must not start a second timer.
  if (delayTriggerTweener && delayTriggerTweener->IsActive()) return;
  Rigidbody2D* body = other->attachedRigidbody();
  // The Ball may sit on the collider's own object or on that of the body it is attached to.
  const bool boy = other->gameObject()->GetComponent<Ball>() || (body && body->gameObject()->GetComponent<Ball>());
  const bool balloon = ballonManager && (other->gameObject() == ballonManager.get() ||
                                         (body && body->gameObject() == ballonManager.get()));
  if (!boy && !balloon) return;
  // Waits on game time: a guide that freezes the boy does so where the tip makes sense.
  Ref<GuideItem> self(this);
  const Vector3 here = transform()->position();
  // A move to the place the object already has: the tween serves purely as a timer of
  // delayGuideTime.
  delayTriggerTweener = Tweens::Move(transform(), here, delayGuideTime);
  delayTriggerTweener->SetTarget(gameObject());
  delayTriggerTweener->OnComplete([self] {
    if (self) self->OnTrigger();
  });
}

void GuideItem::OnTrigger() {
  if (bTrigger) return;
  bTrigger = true;
  if (guidePause && !isLevelBeginTrigger) OnPause(true);
  DoTipsShow(1, 0);
}

void GuideItem::DoTipsShow(float to, float from, std::function<void()> complete) {
  CanvasGroup* tip = Tip(curTipsIndex);
  tipsShowing = true;
  if (!tip) {
    // With no tip to fade, the follow-up still runs at once, so a guide with an empty list can
    // close.
    if (complete) complete();
    tipsShowing = false;
    return;
  }
  tip->gameObject()->SetActive(true);
  tip->alpha = from;
  if (tipsShowTweener) tipsShowTweener->Kill();
  Ref<GuideItem> self(this);
  auto fade = UITweens::Fade(tip, to, tipsShowTime);
  fade->From(from);
  fade->SetUpdate(true).SetTarget(gameObject());
  fade->OnComplete([self, complete] {
    if (complete) complete();
    if (self) self->tipsShowing = false;
  });
  tipsShowTweener = fade;
}

void GuideItem::Update() {
  if (!CheckTriggering()) return;
  const bool pressed = Input::touchCount() > 0 || Input::GetMouseButton(0);
  if (pressed) {
    isTouch = true;
    return;
  }
  // isTouch stays set on this return, so a release during a fade is not lost but acts once
  // tipsShowing is cleared.
  if (!isTouch || tipsShowing || closing_) return;
  // With three tips, indices 0 and 1 advance and 2 closes the guide. The cast keeps an empty list
  // at -1 instead of wrapping round.
  if (curTipsIndex < static_cast<int>(TipsCanvasGroup.size()) - 1) {
    Ref<GuideItem> self(this);
    DoTipsShow(0, 1, [self] {
      if (!self) return;
      // The old tip is switched off before the index moves on, since Tip looks it up by that
      // index.
      if (CanvasGroup* old = self->Tip(self->curTipsIndex)) old->gameObject()->SetActive(false);
      ++self->curTipsIndex;
      self->DoTipsShow(1, 0);
    });
  } else {
    OnOverTrigger();
  }
  isTouch = false;
}

void GuideItem::OnOverTrigger() {
  if (!CheckTriggering() || closing_) return;
  // A release and LevelStartPlay can both ask for the end; the flag lets only one closing fade
  // start.
  closing_ = true;
  Ref<GuideItem> self(this);
  DoTipsShow(0, 1, [self] {
    if (self) self->HideAllTips();
  });
}

void GuideItem::LevelStartPlay() {
  if (isLevelBeginTrigger) OnOverTrigger();
}

void GuideItem::HideAllTips() {
  gameObject()->SetActive(false);
  bTriggerOver = true;
  closing_ = false;
  // The same condition as in OnTrigger, so a guide that did not pause the level does not resume
  // it.
  if (guidePause && !isLevelBeginTrigger) OnPause(false);
}

void GuideItem::OnPause(bool value) {
  // The balloon comes before the level lookup, so it is frozen or released even when there is no
  // level.
  if (ballonManager)
    if (auto* body = ballonManager->GetComponent<Rigidbody2D>()) body->SetSimulated(!value);
  GameController* c = Controller();
  Level* level = c ? c->level() : nullptr;
  if (!level) return;
  if (Rigidbody2D* ball = level->ball.get()) {
    for (Rigidbody2D* body : ball->gameObject()->GetComponentsInChildren<Rigidbody2D>(true)) body->SetSimulated(!value);
    if (value) ball->Sleep();
  }
  level->SetAnimatorSpeed(value ? 0.0f : 1.0f);
}

void GuideRegion::OnTriggerEnter2D(Collider2D* other) {
  // Passes contacts on, so the trigger area can be a different object from the guide.
  if (GuideItem) GuideItem->TriggerEnter(other);
}

}  // namespace ib
