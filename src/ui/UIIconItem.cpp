/*
 * Ties one avatar's toggle and buy button to the nickname screen: either control ends in
 * OnValueChange, which marks the item and passes its index to UINameSetting::SelectIcon.
 */
#include "ui/UIIconItem.h"

#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/UI.h"
#include "services/GameSound.h"
#include "ui/UIMgr.h"
#include "ui/UINameSetting.h"

namespace ib {

namespace {
RegisterComponent<UIIconItem> reg("UIIconItem", [](auto& f) {
  f.Field("index", &UIIconItem::index);
  f.Field("toggle", &UIIconItem::toggle);
  f.Field("icon", &UIIconItem::icon);
  f.Field("selected", &UIIconItem::selected);
  f.Field("buy", &UIIconItem::buy);
});
}  // namespace

void UIIconItem::Awake() {
  if (toggle) toggle->onValueChanged.AddListener([this](bool on) { OnValueChange(on); });
  if (buy)
    buy->onClick.AddListener([this] {
      // The direct OnValueChange call makes the press count even for an item without a toggle;
      // selecting the same index twice just stores it again.
      GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
      if (toggle) toggle->SetIsOn(true);
      OnValueChange(true);
    });
}

void UIIconItem::OnValueChange(bool isOn) {
  if (selected) selected->SetActive(isOn);
  if (!isOn) return;
  // The controller's registered screen comes first; the parent search serves an item whose screen
  // isn't reachable that way.
  GameController* c = GameController::Instance.get();
  UINameSetting* screen = c && c->uimgr ? c->uimgr->nameSettingView.get() : nullptr;
  if (!screen) screen = gameObject()->GetComponentInParent<UINameSetting>(true);
  if (screen) screen->SelectIcon(index);
}

}  // namespace ib
