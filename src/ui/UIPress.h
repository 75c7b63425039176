#pragma once
// A short squeeze of a widget while it is pressed, and a springy release.
#include "platform/Engine.h"
#include "platform/UIEventSystem.h"

namespace ib {

class UIPress : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  float pressedScale = 0.9f;
  float duration = 0.08f;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  /// Adds one to `go` unless it has one.
  static UIPress* AddTo(GameObject* go);

 private:
  void ScaleTo(float s, bool spring);
};

}  // namespace ib
