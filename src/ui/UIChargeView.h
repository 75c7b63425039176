#pragma once
// The coin top-up screen: the balances, and a rewarded video that pays the
// price of one hint in coins, which fly to the balance and count it up.
#include <vector>

#include "platform/Engine.h"

namespace ib {

class Button;
class Image;
class LayoutGroup;
class Text;

class UIChargeView : public Component {
 public:
  /// The screen to go back to.
  enum class EBeforView { home = 0, mission = 1, shop = 2, iceLevel = 3 };

  Ref<Button> BtnReturn;
  Ref<Button> BtnAds;  ///< with a CanvasGroup that hides it while no video can play
  Ref<Text> AdsCoin;
  Ref<LayoutGroup> Money;
  Ref<Text> Idea;
  Ref<Text> Coin;
  std::vector<Ref<Image>> AnimatorIcons;  ///< the flying coins, hidden at rest
  Ref<GameObject> AnimatorTarget;
  float AdCoinMoveTime = 0.3f;

  void Show(bool isShow, EBeforView beforView);
  void UpdateMoney();
  /// Flies min(icons, add) coins to the balance, then counts it up by `add`.
  void PlayEnterBallAnimator(int add);
  EBeforView beforView() const { return _beforView; }

  void Awake() override;
  void OnEnable() override;

 private:
  void OnClickAds();
  void OnReturn();
  void EnterBallAnimatorEnd();
  void HideIcons();

  EBeforView _beforView = EBeforView::home;
  int _enterBallAddCoin = 0;
  int _animatorEndtotalCount = 0;
  int _animatorEndCount = 0;
  int _enterBallAddCoinSrc = 0;
  std::vector<Vector3> _iconHome;  ///< where each flight starts
};

}  // namespace ib
