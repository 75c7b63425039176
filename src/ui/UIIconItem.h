#pragma once
// One avatar in the nickname screen's picker.
#include "platform/Engine.h"

namespace ib {

class Button;
class Image;
class Toggle;

class UIIconItem : public Component {
 public:
  int index = 0;
  Ref<Toggle> toggle;
  Ref<Image> icon;
  Ref<GameObject> selected;
  Ref<Button> buy;

  void OnValueChange(bool isOn);
  void Awake() override;
};

}  // namespace ib
