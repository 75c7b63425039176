/*
 * Runs a screen change behind an animated cover. Run hands both steps to Play, which restarts the
 * animation; its two events then call OnBlack and OnComlpete. Each takes its step out of the
 * member before running it, so a repeated event does not run the step twice.
 */
#include "ui/UIBlack.h"

#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"
#include "ui/UIMgr.h"

namespace ib {

namespace {
RegisterComponent<UIBlack> reg("UIBlack", [](auto& f) {
  f.Method("OnBlack", &UIBlack::OnBlack);
  f.Method("OnComlpete", &UIBlack::OnComlpete);
});
}  // namespace

void UIBlack::Play(std::function<void()> onBlack, std::function<void()> onComlpete) {
  _onBlack = std::move(onBlack);
  _onComplete = std::move(onComlpete);
  // Showing again restarts the cover's animation from its first frame.
  gameObject()->SetActive(false);
  gameObject()->SetActive(true);
}

void UIBlack::OnBlack() {
  if (!_onBlack) return;
  // Never inside the animation event: screens change the scene in this step.
  auto step = std::move(_onBlack);
  _onBlack = nullptr;
  // A tween of 0.001 s that changes nothing; it is there for its completion, which carries the
  // step out of the event.
  auto t = Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.001f);
  t->SetUpdate(true);
  t->OnComplete(std::move(step));
}

void UIBlack::OnComlpete() {
  auto end = std::move(_onComplete);
  _onComplete = nullptr;
  if (end) end();
  Hide();
}

void UIBlack::Hide() { gameObject()->SetActive(false); }

void UIBlack::Run(std::function<void()> onBlack, std::function<void()> onComlpete) {
  UIMgr* ui = UIMgr::Current();
  if (ui && ui->black) {
    ui->black->Play(std::move(onBlack), std::move(onComlpete));
    return;
  }
  if (onBlack) onBlack();
  if (onComlpete) onComlpete();
}

}  // namespace ib
