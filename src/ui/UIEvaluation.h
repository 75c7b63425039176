#pragma once
// The store-rating prompt: rate now (the host opens the store) or not now.
// The in-level view decides when it opens.
#include "platform/Engine.h"

namespace ib {

class Button;

class UIEvaluation : public Component {
 public:
  Ref<Button> evaluationBtn;
  Ref<Button> cancelBtn;

  void OnShowEvaluation();
  void OnHide();
  void Awake() override;

 private:
  void OnEvaluation();
  void OnCancel();
};

}  // namespace ib
