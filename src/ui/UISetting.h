#pragma once
// The settings screen of the title screen: sound and vibration switches, the
// way to touch calibration, the store rating and the nickname screen.
#include "platform/Engine.h"

namespace ib {

class Button;
class Image;
class Text;

class UISetting : public Component {
 public:
  Ref<Button> BtnReturn, soundBtn, shockBtn, adjustmentBtn, evaluationBtn, nicknameBtn;
  Ref<Image> sound_on, sound_off, shock_on, shock_off;
  Ref<Text> sound_switch, shock_switch;

  void Show();
  void OnHide();
  /// The switches' pictures and captions from the stored "isMute" and "isShake".
  void OnUpdateUI();

  void OnSetSound();
  void OnSetShock();
  void OnSetAdjustment();
  void OnSetEvaluation();
  void OnSetName();
  void OnReturn();

  void Awake() override;
  void OnEnable() override;
};

}  // namespace ib
