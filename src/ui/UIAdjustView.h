#pragma once
// The touch-calibration screen: the calibration target and its test area,
// a slider for the pen's deflection, reset and clean buttons, and the way
// back to the screen it was opened from.
#include "platform/Engine.h"

namespace ib {

class Button;
class Slider;
class Text;
class TouchAdjust;

class UIAdjustView : public Component {
 public:
  enum class EBeforview { Mission = 0, Setting = 1 };

  Ref<Button> btnReturn;
  Ref<Button> btnReset;
  Ref<Button> btnClean;
  Ref<TouchAdjust> touchAdjust;
  Ref<Slider> slider;
  Ref<Text> text;

  void Show(bool flag, EBeforview beforview);
  EBeforview beforview() const { return _eBeforview; }

  void Awake() override;
  void OnDisable() override;

  void OnReturn();

 private:
  void ShowDeflection();
  EBeforview _eBeforview = EBeforview::Mission;
};

}  // namespace ib
