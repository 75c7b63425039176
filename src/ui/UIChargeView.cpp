/*
 * Drives the coin top-up screen from opening to return. Show records which screen to go back to,
 * and OnReturn later switches on that value inside a UIBlack callback. A finished video runs a
 * reward callback that starts the coin flight and then credits the balance. The flights share one
 * pair of counters, and the last landing starts the count-up of the coin label from a balance
 * noted before the credit. Awake has to run before a flight, because it records the icons' start
 * positions.
 */
#include "ui/UIChargeView.h"

#include <algorithm>
#include <string>

#include "data/AdNode.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/Utility.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/UICanvas.h"
#include "platform/UIGraphic.h"
#include "platform/UILayoutGroup.h"
#include "platform/UISelectable.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "services/GameSound.h"
#include "ui/HintMgr.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"

namespace ib {

namespace {
RegisterComponent<UIChargeView> reg("UIChargeView", [](auto& f) {
  f.Field("BtnReturn", &UIChargeView::BtnReturn);
  f.Field("BtnAds", &UIChargeView::BtnAds);
  f.Field("AdsCoin", &UIChargeView::AdsCoin);
  f.Field("Money", &UIChargeView::Money);
  f.Field("Idea", &UIChargeView::Idea);
  f.Field("Coin", &UIChargeView::Coin);
  f.Field("AnimatorIcons", &UIChargeView::AnimatorIcons);
  f.Field("AnimatorTarget", &UIChargeView::AnimatorTarget);
  f.Field("AdCoinMoveTime", &UIChargeView::AdCoinMoveTime);
});

// Read for both the button label and the payout, so the amount promised in AdsCoin is the amount
// credited.
int HintPrice() { return GameConfigs::gameConfig().prompt.提示一次需要的金币; }

void RefreshHintBtn(UIMgr* ui) {
  if (ui && ui->gameView && ui->gameView->hintMgr) ui->gameView->hintMgr->UpdateHintBtnState(true);
}

void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}
}  // namespace

void UIChargeView::Awake() {
  if (BtnReturn) BtnReturn->onClick.AddListener([this] { OnReturn(); });
  if (BtnAds) BtnAds->onClick.AddListener([this] { OnClickAds(); });
  SetText(AdsCoin, "+" + std::to_string(HintPrice()) + " COINS");
  // A missing icon still pushes a zero vector, which keeps _iconHome index for index in step with
  // AnimatorIcons; PlayEnterBallAnimator reads _iconHome[i] without a bounds check and relies on
  // this.
  for (const Ref<Image>& icon : AnimatorIcons) _iconHome.push_back(icon ? icon->transform()->position() : Vector3{});
}

void UIChargeView::OnEnable() {
  GameLog::SendOperate(OperateNode::OPERATE::TOCHARGE);
  UpdateMoney();
  GameController* c = GameController::Instance.get();
  // The button needs four things at once: an ad manager, a loaded video, a controller and the ad
  // switch turned on. If one is missing, the group below turns it transparent and lets touches
  // pass through, while its object stays active.
  const bool can = AdmobManager::Instance && AdmobManager::Instance->CheckVideaLoaded() && c &&
                   c->CheckFunSwitch(GameController::EFunctionSwitch::eAd);
  if (!BtnAds) return;
  BtnAds->SetInteractable(can);
  if (auto* group = BtnAds->gameObject()->GetComponent<CanvasGroup>()) {
    group->interactable = can;
    group->blocksRaycasts = can;
    group->alpha = can ? 1.0f : 0.0f;
  }
}

void UIChargeView::Show(bool isShow, EBeforView beforView) {
  if (isShow && AdmobManager::Instance) AdmobManager::Instance->ShowBannerAd(true);
  UpdateMoney();
  _beforView = beforView;
  gameObject()->SetActive(isShow);
  if (isShow) HideIcons();
}

// The labels are emptied and laid out once before the new numbers go in, so the group is first
// measured without the old text.
void UIChargeView::UpdateMoney() {
  SetText(Idea, "");
  SetText(Coin, "");
  GameObject* layout = Money ? Money->gameObject() : nullptr;
  if (layout) LayoutRebuilder::Rebuild(layout);
  SetText(Idea, std::to_string(DataMgr::GetIdea()));
  SetText(Coin, std::to_string(DataMgr::GetCoin()));
  // Again, so that the group fits the new widths.
  if (layout) LayoutRebuilder::Rebuild(layout);
}

void UIChargeView::OnClickAds() {
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
  GameController* c = GameController::Instance.get();
  if (!c) return;
  Ref<UIChargeView> self(this);
  c->PlayAds(
      static_cast<int>(AdNode::ADWELFARE::COIN),
      [self] {
        const int price = HintPrice();
        // The flight has to start before AddCoin, since it notes the current balance as the start
        // of the count. With 100 coins and a price of 50 the label runs from 100 to 150; credited
        // first, it would run from 150 to 200. The credit itself does not depend on the view still
        // being there.
        if (self) self->PlayEnterBallAnimator(price);
        DataMgr::AddCoin(price, ItemNode::GAIN_TYPE::AD);
      },
      -1);
}

void UIChargeView::PlayEnterBallAnimator(int add) {
  _enterBallAddCoin = add;
  // No more icons fly than coins are added: with 5 icons, add = 3 flies 3 and add = 50 flies 5.
  // Resetting both counters here also discards what an interrupted flight left behind.
  const int n = std::min(static_cast<int>(AnimatorIcons.size()), add);
  _animatorEndtotalCount = n;
  _animatorEndCount = 0;
  _enterBallAddCoinSrc = DataMgr::GetCoin();
  if (add <= 0) return;
  if (n <= 0) {
    EnterBallAnimatorEnd();  // nothing to fly: count at once
    return;
  }
  const Vector3 to = AnimatorTarget ? AnimatorTarget->transform()->position() : transform()->position();
  Ref<UIChargeView> self(this);
  for (int i = 0; i < n; ++i) {
    Image* icon = AnimatorIcons[i].get();
    if (!icon) {
      // An empty slot counts as landed at once; otherwise the total n would not be reached and the
      // count-up would not start.
      EnterBallAnimatorEnd();
      continue;
    }
    GameObject* go = icon->gameObject();
    Tweens::Kill(go);
    go->transform()->SetPosition(_iconHome[i]);
    go->SetActive(true);
    Ref<GameObject> flying(go);
    Tweens::Move(go->transform(), to, AdCoinMoveTime)->SetUpdate(true).SetTarget(go).OnComplete([self, flying] {
      if (flying) flying->SetActive(false);
      if (self) self->EnterBallAnimatorEnd();
    });
  }
}

void UIChargeView::EnterBallAnimatorEnd() {
  // With 3 flights the first two landings return here and the third goes on. The max with 1 lets
  // the direct call for a view without icons through, where the total is 0 and the first increment
  // gives 1.
  if (++_animatorEndCount < std::max(_animatorEndtotalCount, 1)) return;
  _animatorEndCount = 0;
  _animatorEndtotalCount = 0;
  if (GameSound* s = GameSound::Instance()) s->EventPlay(GameSound::STATE_EVENT::COIN);
  if (!Coin) return;
  Ref<Text> coin = Coin;
  // The getter and the setter of the tween share this value, so it has to outlive this method. The
  // end value is computed from the noted balance and not read again from DataMgr.
  auto shown = std::make_shared<int>(_enterBallAddCoinSrc);
  Tweens::Kill(coin->gameObject());
  Tweens::To([shown] { return *shown; },
             [shown, coin](int v) {
               *shown = v;
               if (coin) coin->text = std::to_string(v);
             },
             _enterBallAddCoinSrc + _enterBallAddCoin, 0.5f)
      ->SetUpdate(true)
      .SetTarget(coin->gameObject());
}

// Stops flights under way and puts the icons back at their start, so a reopened screen does not
// show coins stranded halfway.
void UIChargeView::HideIcons() {
  for (size_t i = 0; i < AnimatorIcons.size(); ++i) {
    Image* icon = AnimatorIcons[i].get();
    if (!icon) continue;
    Tweens::Kill(icon->gameObject());
    icon->gameObject()->SetActive(false);
    if (i < _iconHome.size()) icon->transform()->SetPosition(_iconHome[i]);
  }
}

void UIChargeView::OnReturn() {
  Ref<UIChargeView> self(this);
  UIBlack::Run([self] {
    if (!self) return;
    GameController* c = GameController::Instance.get();
    UIMgr* ui = c ? c->uimgr.get() : nullptr;
    switch (self->_beforView) {
      case EBeforView::home:
        if (ui && ui->logo)
          ui->logo->Show(true);
        else
          UIMgr::Absent("UILogo");
        break;
      case EBeforView::mission:
        GameLog::SetStageData(Time::time(), StageNode::FinishLog::RETRY);
        if (c) c->EnterCurrentLevel(false);
        RefreshHintBtn(ui);
        GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
        break;
      case EBeforView::shop:
        if (!ui || !ui->shopview) UIMgr::Absent("UIShopView");
        break;
      case EBeforView::iceLevel:
        if (!ui || !ui->IceGameView) UIMgr::Absent("UIIceGameView");
        RefreshHintBtn(ui);
        break;
    }
    // Passing the stored origin back in keeps _beforView unchanged, as Show overwrites it even
    // when hiding.
    self->Show(false, self->_beforView);
  });
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
}

}  // namespace ib
