/*
 * Squeezes a widget while the pointer holds it and lets it spring back on release, both through
 * one scale tween per game object.
 */
#include "ui/UIPress.h"

#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"
#include "platform/UISelectable.h"

namespace ib {

namespace {
RegisterComponent<UIPress> reg("UIPress", [](auto& f) {
  f.Field("pressedScale", &UIPress::pressedScale);
  f.Field("duration", &UIPress::duration);
});
}  // namespace

UIPress* UIPress::AddTo(GameObject* go) {
  if (!go) return nullptr;
  if (auto* p = go->GetComponent<UIPress>()) return p;
  return go->AddComponent<UIPress>();
}

void UIPress::ScaleTo(float s, bool spring) {
  // The tween carries the game object as its target, so a quick release stops the unfinished
  // squeeze here instead of competing with it for the scale.
  Tweens::Kill(gameObject());
  auto t = Tweens::Scale(transform(), s, spring ? duration * 2.5f : duration);
  t->SetEase(spring ? Ease::OutBack : Ease::OutQuad).SetUpdate(true).SetTarget(gameObject());
}

void UIPress::OnPointerDown(PointerEventData&) {
  auto* s = gameObject()->GetComponent<Selectable>();
  if (s && !s->IsInteractable()) return;
  ScaleTo(pressedScale, false);
}

void UIPress::OnPointerUp(PointerEventData&) { ScaleTo(1, true); }

}  // namespace ib
