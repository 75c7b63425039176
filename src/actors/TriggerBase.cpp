/*
 * Implements the level objects that can be on or off and the switches that drive them. A
 * TriggerBase checks itself at start and either tags its object or removes itself. A
 * TriggerSwitchBase holds references to triggers; its subclasses turn enter and exit events into
 * ChangeState, which writes isOn on every trigger that still exists and runs the matching action.
 * DeathTrigger reads isOn at each collision, so a switch can disarm it. CouldMove stands apart and
 * only changes the mass of its own body.
 */
#include "actors/TriggerBase.h"

#include "actors/Ball.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"

namespace ib {

void TriggerBase::Start() {
  if (Check()) {
    gameObject()->tag = "Trigger";
    return;
  }
  Log::Warning(type().name, ": ", gameObject()->Path(),
               ": a second one on the object, or no 2D collider; the component is removed");
  // Set before the destroy call, because OnDestroy reads it to decide about the tag.
  selfRemoved_ = true;
  DestroyImmediate(this);
}

void TriggerBase::OnDestroy() {
  // A component that refused itself leaves the object's tag alone.
  if (!selfRemoved_) gameObject()->tag = "Untagged";
}

void TriggerBase::SetTrigger(bool open) {
  isOn = open;
  if (open)
    TriggerOnAction();
  else
    TriggerOffAction();
}

bool TriggerBase::Check() {
  // Comparing exact types lets a DeathTrigger and an UnContactTrigger share one object, while two
  // DeathTriggers count as 2 and fail.
  int same = 0;
  for (auto& c : gameObject()->components())
    if (&c->type() == &type()) ++same;
  if (same > 1) return false;
  return GetComponent<Collider2D>() != nullptr;
}

void DeathTrigger::OnCollisionEnter2D(const Collision2D& c) {
  if (isOn) TriggerOn(c.collider);
}

void DeathTrigger::TriggerOn(Collider2D* other) {
  if (!other) return;
  if (Ball* ball = other->GetComponentInParent<Ball>()) ball->BallLose("DEATHTRIGGER");
}

void TriggerSwitchBase::Awake() { gameObject()->tag = "Trigger"; }

// Puts the switch and all its triggers in the on state, whatever isOn was authored for them.
void TriggerSwitchBase::Start() { ChangeState(true); }

void TriggerSwitchBase::ChangeState(bool triggerOn) {
  isOn = triggerOn;
  for (auto& t : triggers) {
    TriggerBase* trigger = t.get();
    if (!trigger) continue;
    trigger->isOn = triggerOn;
    if (triggerOn)
      trigger->TriggerOnAction();
    else
      trigger->TriggerOffAction();
  }
  if (triggerOn)
    TriggerState();
  else
    NormalState();
}

bool TriggerSwitchBase::IsBall(Collider2D* other) { return other && !other->GetComponent<Ball>(); }

void PressTriggerSwitch::OnTriggerEnter2D(Collider2D* other) {
  if (IsBall(other)) ChangeState(false);
}

void PressTriggerSwitch::OnTriggerExit2D(Collider2D* other) {
  if (IsBall(other)) ChangeState(true);
}

void DisposibleTriggerSwitch::OnTriggerEnter2D(Collider2D* other) {
  // With no exit handler, leaving does not release the switch; another enter runs the off actions
  // again.
  if (IsBall(other)) ChangeState(false);
}

void CouldMove::OnCollisionStay2D(const Collision2D& c) {
  RectTransform* rect = gameObject()->rect();
  // The centre plus half the height is the top edge: at y 2 and height 1 it is 2.5, so a boy at
  // 2.4 pushes and one at 2.6 stands on it. Without a RectTransform the centre itself is the
  // limit.
  float top = transform()->position().y + (rect ? rect->sizeDelta.y * 0.5f : 0.0f);
  for (const ContactPoint2D& p : c.contacts) {
    if (!p.collider || !p.collider->CompareTag("Player")) continue;
    // Pushed from the side, not stood on.
    if (p.collider->transform()->position().y < top)
      if (auto* body = GetComponent<Rigidbody2D>()) body->SetMass(1);
  }
}

static RegisterComponent<TriggerBase> kTriggerBaseReg("TriggerBase", [](auto& f) {
  f.Field("isOn", &TriggerBase::isOn);
  f.Field("CantContact", &TriggerBase::CantContact);
});
static RegisterComponent<DeathTrigger> kDeathReg("DeathTrigger", [](auto& f) { f.template Inherit<TriggerBase>(); });
static RegisterComponent<UnContactTrigger> kUnContactReg("UnContactTrigger",
                                                         [](auto& f) { f.template Inherit<TriggerBase>(); });
static RegisterComponent<TriggerSwitchBase> kSwitchBaseReg("TriggerSwitchBase", [](auto& f) {
  f.Field("isOn", &TriggerSwitchBase::isOn);
  f.Field("triggers", &TriggerSwitchBase::triggers);
});
static RegisterComponent<PressTriggerSwitch> kPressReg("PressTriggerSwitch",
                                                       [](auto& f) { f.template Inherit<TriggerSwitchBase>(); });
static RegisterComponent<DisposibleTriggerSwitch> kOnceReg("DisposibleTriggerSwitch",
                                                           [](auto& f) { f.template Inherit<TriggerSwitchBase>(); });
static RegisterComponent<CouldMove> kCouldMoveReg("CouldMove");

}  // namespace ib
