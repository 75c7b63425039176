#pragma once
// The title screen: start (on with the next level), level select, the shop,
// the coin top-up, settings, the rank list and the challenge menu.
#include <string>

#include "platform/Engine.h"

namespace ib {

class Button;
class LogoAnim;
class Text;

class UILogo : public Component {
 public:
  Ref<Button> btnStart, btnLevel, btnShop, btnCharge, btnSetting, btnRank, btnChallenge, btnGift;
  /// The start button's caption.
  Ref<Text> txtStart;
  /// The timed gift and its countdown.
  Ref<GameObject> GiftObj;
  Ref<Text> GiftTime;
  /// The little scene behind the buttons, shown and hidden with the screen.
  Ref<LogoAnim> logoAnim;

  void Show(bool isShow);
  /// Shows or hides the little scene alone (the start button hides it at once).
  void ShowScene(bool isShow);
  /// Remembers the level the start button leads to.
  void UpdateStartBtnText(int currChap, int currLevel);
  /// The start button's caption from the remembered level.
  void SetStarBtnText();
  /// The start button: level select, and on into the remembered level.
  void OnStart();
  /// The gift's state from the stored unlock time (set on the first visit).
  void InitGift();
  /// Takes the gift once it is ready: theme 1 as a try-out, or 500 coins when it is owned.
  void OnOpenGift();

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  std::string _openTime;
};

}  // namespace ib
