/*
 * Plays an ad through the game controller when the configured push list names the level being
 * played; the close button hides the offer.
 */
#include "ui/UIPush.h"

#include "data/GameConfig.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/UISelectable.h"

namespace ib {

namespace {
RegisterComponent<UIPush> reg("UIPush", [](auto& f) {
  f.Field("CloseCate", &UIPush::CloseCate);
  f.Field("Buy", &UIPush::Buy);
});
}  // namespace

void UIPush::Awake() {
  if (CloseCate) CloseCate->onClick.AddListener([this] { gameObject()->SetActive(false); });
}

void UIPush::Show(std::function<void()>) {
  GameController* c = GameController::Instance.get();
  if (!c) return;
  const int chap = c->GetCurrentChapIndex(), level = c->GetCurrentLevelIndex();
  for (const Push& p : GameConfigs::gameConfig().pushes) {
    // The first entry matching the level settles it: if its Ads flag is off, nothing plays and
    // later entries are ignored.
    if (p.capterIndex != chap || p.levelIndex != level) continue;
    if (p.Ads) c->PlayAds(0, nullptr, -1);
    return;
  }
}

}  // namespace ib
