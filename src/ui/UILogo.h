#pragma once
// The title screen: start (on with the next level), level select, the shop,
// the coin top-up, settings, the rank list and the challenge menu.
#include "platform/Engine.h"

namespace ib {

class Button;
class Text;

class UILogo : public Component {
 public:
  Ref<Button> btnStart, btnLevel, btnShop, btnCharge, btnSetting, btnRank, btnChallenge;
  /// The start button's caption.
  Ref<Text> txtStart;

  void Show(bool isShow);
  /// Remembers the level the start button leads to.
  void UpdateStartBtnText(int currChap, int currLevel);
  /// The start button's caption from the remembered level.
  void SetStarBtnText();
  /// The start button: level select, and on into the remembered level.
  void OnStart();

  void Awake() override;
  void OnEnable() override;
};

}  // namespace ib
