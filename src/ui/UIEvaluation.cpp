/*
 * Shows the rating prompt and handles its two answers. Awake wires the buttons, and both answers
 * close the panel, but rating alone stores an answer and calls the host.
 */
#include "ui/UIEvaluation.h"

#include "data/DataMgr.h"
#include "platform/ComponentRegistry.h"
#include "platform/HostActivity.h"
#include "platform/UISelectable.h"
#include "services/GameSound.h"

namespace ib {

namespace {
RegisterComponent<UIEvaluation> reg("UIEvaluation", [](auto& f) {
  f.Field("evaluationBtn", &UIEvaluation::evaluationBtn);
  f.Field("cancelBtn", &UIEvaluation::cancelBtn);
});

}  // namespace

void UIEvaluation::Awake() {
  if (evaluationBtn) evaluationBtn->onClick.AddListener([this] { OnEvaluation(); });
  if (cancelBtn) cancelBtn->onClick.AddListener([this] { OnCancel(); });
}

void UIEvaluation::OnShowEvaluation() { gameObject()->SetActive(true); }

void UIEvaluation::OnHide() { gameObject()->SetActive(false); }

void UIEvaluation::OnEvaluation() {
  // The answer is stored before the host is called, so it is already recorded when control passes
  // to the host activity.
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
  // Answered for good: no level offers the prompt again.
  DataMgr::SetEvaluationInfo();
  HostActivity::Current().DoEvaluation();
  OnHide();
}

void UIEvaluation::OnCancel() {
  OnHide();
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
}

}  // namespace ib
