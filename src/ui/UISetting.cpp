/*
 * Runs the settings screen, whose state lives in the stored preferences rather than in the
 * component. The two switches read the stored value, flip it, write it and then call OnUpdateUI,
 * which draws pictures and captions from the preferences again; enabling the screen does the same.
 * The other buttons lead elsewhere: calibration and the way back go through UIBlack, while the
 * nickname screen opens directly. A screen is looked up before this one gives way to it.
 */
#include "ui/UISetting.h"

#include <functional>
#include <utility>

#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/HostActivity.h"
#include "platform/Prefs.h"
#include "platform/UIGraphic.h"
#include "platform/UISelectable.h"
#include "services/GameSound.h"
#include "services/PhoneVibrate.h"
#include "ui/UIAdjustView.h"
#include "ui/UIBlack.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UINameSetting.h"

namespace ib {

namespace {

RegisterComponent<UISetting> reg("UISetting", [](auto& f) {
  f.Field("BtnReturn", &UISetting::BtnReturn);
  f.Field("soundBtn", &UISetting::soundBtn);
  f.Field("shockBtn", &UISetting::shockBtn);
  f.Field("adjustmentBtn", &UISetting::adjustmentBtn);
  f.Field("evaluationBtn", &UISetting::evaluationBtn);
  f.Field("nicknameBtn", &UISetting::nicknameBtn);
  f.Field("sound_on", &UISetting::sound_on);
  f.Field("sound_off", &UISetting::sound_off);
  f.Field("shock_on", &UISetting::shock_on);
  f.Field("shock_off", &UISetting::shock_off);
  f.Field("sound_switch", &UISetting::sound_switch);
  f.Field("shock_switch", &UISetting::shock_switch);
});

using UiSound = GameSound::STATE_UI;

template <class T>
void SetShown(const Ref<T>& widget, bool on) {
  if (widget) widget->gameObject()->SetActive(on);
}

void SetText(const Ref<Text>& t, const char* s) {
  if (t) t->text = s;
}

}  // namespace

void UISetting::Awake() {
  // Buttons the layout lacks are skipped, so a scene may leave some of them out.
  auto bind = [](const Ref<Button>& b, std::function<void()> fn) {
    if (b) b->onClick.AddListener(std::move(fn));
  };
  bind(BtnReturn, [this] { OnReturn(); });
  bind(soundBtn, [this] { OnSetSound(); });
  bind(shockBtn, [this] { OnSetShock(); });
  bind(adjustmentBtn, [this] { OnSetAdjustment(); });
  bind(evaluationBtn, [this] { OnSetEvaluation(); });
  bind(nicknameBtn, [this] { OnSetName(); });
}

void UISetting::OnEnable() { OnUpdateUI(); }

void UISetting::Show() { gameObject()->SetActive(true); }

void UISetting::OnHide() { gameObject()->SetActive(false); }

void UISetting::OnUpdateUI() {
  // The defaults differ: with nothing stored, isMute reads 0 and isShake reads 1, so both switches
  // show ON. OnSetSound and OnSetShock must use the same defaults, or the first press would not
  // flip what is shown.
  const bool muted = PlayerPrefs::GetInt(PrefKeys::isMute, 0) == 1;
  const bool shake = PlayerPrefs::GetInt(PrefKeys::isShake, 1) == 1;
  SetShown(sound_on, !muted);
  SetShown(sound_off, muted);
  SetShown(shock_on, shake);
  SetShown(shock_off, !shake);
  SetText(sound_switch, muted ? "OFF" : "ON");
  SetText(shock_switch, shake ? "ON" : "OFF");
}

void UISetting::OnSetSound() {
  // A stored 1 gives false and unmutes; 0 or a missing value gives true and mutes.
  const bool mute = PlayerPrefs::GetInt(PrefKeys::isMute, 0) != 1;
  // Without the sound player the switch still keeps the player's choice.
  if (GameSound* s = GameSound::Instance())
    s->ChangeMute(mute);
  else
    PlayerPrefs::SetInt(PrefKeys::isMute, mute ? 1 : 0);
  // Played after the change, so that switching the sound on is confirmed by a sound and switching
  // it off is not.
  if (!mute) GameSound::PlayUi(UiSound::BUTTON_CONFIRM);
  OnUpdateUI();
}

void UISetting::OnSetShock() {
  const bool on = PlayerPrefs::GetInt(PrefKeys::isShake, 1) != 1;
  // The vibration service and the preference are set together: the first acts now, the second is
  // what OnUpdateUI reads below.
  PhoneVibrate::SetIfOpenShake(on);
  PlayerPrefs::SetInt(PrefKeys::isShake, on ? 1 : 0);
  GameSound::PlayUi(on ? UiSound::BUTTON_CONFIRM : UiSound::BUTTON_CANCEL);
  OnUpdateUI();
}

void UISetting::OnSetAdjustment() {
  UIMgr* ui = UIMgr::Current();
  // A screen this scene lacks: stay here rather than go to nothing.
  if (!ui || !ui->adjustView) return UIMgr::Absent("UIAdjustView");
  Time::SetTimeScale(1);
  // Captures nothing, so it does not depend on this screen, which is hidden below; the controller
  // is looked up when the callback runs.
  UIBlack::Run([] {
    if (GameController* c = GameController::Instance.get())
      c->ShowAdjust(static_cast<int>(UIAdjustView::EBeforview::Setting));
  });
  GameSound::PlayUi(UiSound::BUTTON_ONCLICK);
  OnHide();
}

void UISetting::OnSetEvaluation() {
  GameSound::PlayUi(UiSound::BUTTON_ONCLICK);
  HostActivity::Current().DoEvaluation();
}

void UISetting::OnSetName() {
  UIMgr* ui = UIMgr::Current();
  // Checked before anything is hidden, so a scene without the nickname screen leaves the player on
  // the settings.
  if (!ui || !ui->nameSettingView) return UIMgr::Absent("UINameSetting");
  ui->nameSettingView->Show(true);
  GameSound::PlayUi(UiSound::BUTTON_ONCLICK);
  OnHide();
}

void UISetting::OnReturn() {
  UIBlack::Run([self = Ref<UISetting>(this)] {
    UIMgr* ui = UIMgr::Current();
    if (ui && ui->logo) {
      // Show is called only for a hidden logo screen, so one that is already up is not started
      // again.
      if (!ui->logo->gameObject()->activeSelf()) ui->logo->Show(true);
    } else {
      UIMgr::Absent("UILogo");
      // Nothing to go back to: the player plays on rather than look at nothing.
      if (GameController* c = GameController::Instance.get()) c->EnterCurrentLevel(false);
    }
    // Comes last, once the logo or the level has been asked for; the Ref covers a settings screen
    // destroyed in the meantime.
    if (self) self->OnHide();
  });
  GameSound::PlayUi(UiSound::BUTTON_CANCEL);
}

}  // namespace ib
