/*
 * Dresses the game in one theme: the screen and level pictures, the effects behind the level and
 * the logo, and the fill colour of rectangle shapes. SetLevelBg copies the theme's group out of
 * the game configuration, and each later level entry picks an item from that copy by the game
 * controller's current chapter and level. The chapter entered last is remembered and also steers
 * the shape colour. While no group is set, the lookup gives nothing and the pictures stay as they
 * are.
 */
#include "ui/UiLevelBgController.h"

#include <string>

#include "data/DataMgr.h"
#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UIGraphic.h"
#include "shapes/ShapeLevelHost.h"
#include "ui/FlatArt.h"

namespace ib {

Ref<UiLevelBgController> UiLevelBgController::Instance;

namespace {

RegisterComponent<UiLevelBgController> reg("UiLevelBgController", [](auto& f) {
  f.Field("Bg", &UiLevelBgController::Bg);
  f.Field("LevelBg", &UiLevelBgController::LevelBg);
  f.Field("WinBg", &UiLevelBgController::WinBg);
  f.Field("LogoIcon", &UiLevelBgController::LogoIcon);
  f.Field("BgEffectRoot", &UiLevelBgController::BgEffectRoot);
  f.Field("LogoEffectRoot", &UiLevelBgController::LogoEffectRoot);
  f.Field("OtherBgImages", &UiLevelBgController::OtherBgImages);
  f.Field("OtherLevelBgImages", &UiLevelBgController::OtherLevelBgImages);
});

RegisterComponent<UIBgChange> regChange("UIBgChange", [](auto& f) {
  f.Field("Reference", &UIBgChange::Reference);
  f.Field("Bgs", &UIBgChange::Bgs);
});

std::shared_ptr<Sprite> Load(const SpriteRef& r) { return r.empty() ? nullptr : Resources::Load<Sprite>(r.path); }

// The effect under `root`: none clears it; one already there (by name) stays.
void PlaceEffect(GameObject* root, const PrefabRef& effect) {
  if (!root) return;
  std::shared_ptr<Prefab> tmpl = effect.empty() ? nullptr : Prefab::Load(effect.path);
  // The match is a substring, so an instance whose name adds something to the template's still
  // counts. Keeping it lets an effect run on when the next level uses the same one.
  if (tmpl)
    for (auto& ch : root->children())
      if (ch->name.find(tmpl->root()->name) != std::string::npos) return;
  // The children are gathered first so that the destroying loop does not walk the list it is
  // shrinking.
  std::vector<GameObject*> old;
  for (auto& ch : root->children()) old.push_back(ch.get());
  for (GameObject* g : old) DestroyImmediate(g);
  if (!tmpl) return;
  GameObject* e = tmpl->Instantiate(root);
  e->transform()->SetLocalPosition({0, 0, 0});
  e->transform()->localScale = {1, 1, 1};
}

}  // namespace

void UiLevelBgController::Awake() {
  Instance = this;
  ShapeLevelHost host;
  host.testscene = [] {
    GameController* c = GameController::Instance.get();
    return c && c->testscene;
  };
  // Looks Instance up on each call instead of capturing this object, so that it answers with no
  // colour once the controller is gone.
  host.GetRectColor = []() -> std::optional<Color> {
    if (!Instance) return std::nullopt;
    return Instance->GetRectColor();
  };
  ShapeLevelHost::Install(std::move(host));
}

void UiLevelBgController::OnDestroy() {
  // If another controller has taken over Instance, the hooks installed now are that one's and must
  // stay.
  if (Instance.get() != this) return;
  Instance = nullptr;
  ShapeLevelHost::Clear();
}

void UiLevelBgController::Start() {
  DataMgr::UpdateLimitTimeShopItemLock();
  SetLevelBg(DataMgr::GetCurUseItemIndex(static_cast<int>(ECategoriesType::theme)), true);
}

void UiLevelBgController::SetLevelBg(int levelBgNo, bool bgEffectShow) {
  GameController* c = GameController::Instance.get();
  const GameConfig* config = c ? c->gameConfig() : nullptr;
  const LevelBgGroup* g = config ? config->LevelBgConfig.GetGroup(levelBgNo) : nullptr;
  // With an unknown number the former group stays in _levelBgGroup, but this flag keeps it from
  // being read.
  _hasGroup = g != nullptr;
  if (g) _levelBgGroup = *g;
  UpdateLevelBg(ELEVELTYPE::COMMON_LEVEL);
  UpdateLogoEffect();
  if (_hasGroup && LogoIcon) LogoIcon->sprite = Load(_levelBgGroup.LogoSprite);
  OnShowOrHideBgEffect(bgEffectShow);
}

// The effect is hidden in story levels; without a controller or a level it is shown.
void UiLevelBgController::EnterLevel(ELEVELTYPE type) {
  UpdateLevelBg(type);
  GameController* c = GameController::Instance.get();
  Level* lv = c ? c->level() : nullptr;
  OnShowOrHideBgEffect(!(lv && lv->storyLevel()));
}

void UiLevelBgController::UpdateLevelBg(ELEVELTYPE type) {
  GameController* c = GameController::Instance.get();
  if (c) {
    // Stored before the lookup, because its chapter pass reads _lastChapIndex and not the
    // argument. Without a controller the previous indexes stay, -1 at first.
    _lastChapIndex = c->GetCurrentChapIndex();
    _lastLevelIndex = c->GetCurrentLevelIndex();
  }
  const LevelBgItem* item = getCurLevelBgItem(_lastChapIndex, _lastLevelIndex);
  if (!item) return;
  const std::string& bg = item->Bg.path;
  std::string level = item->LevelBg.path;
  // A mission picture replaces only the one on LevelBg; OtherLevelBgImages keep the item's own.
  if (type == ELEVELTYPE::ICE_LEVEL) level = _levelBgGroup.iceMissionSprite.path;
  if (type == ELEVELTYPE::BALL_LEVEL) level = _levelBgGroup.ballMissionSprite.path;
  if (Bg) Bg->SetArt(bg);
  if (WinBg) WinBg->SetArt(bg);
  if (LevelBg) {
    LevelBg->SetArt(level);
    LevelBg->SetEnabled(!item->LevelBg.empty());
  }
  for (auto& img : OtherBgImages)
    if (img) img->SetArt(bg);
  for (auto& img : OtherLevelBgImages)
    if (img) {
      img->SetArt(item->LevelBg.path);
      img->SetEnabled(!item->LevelBg.empty());
    }
  PlaceEffect(BgEffectRoot.get(), item->BgEffect);
}

void UiLevelBgController::UpdateLogoEffect() {
  if (_hasGroup) PlaceEffect(LogoEffectRoot.get(), _levelBgGroup.LogoEffect);
}

// Searches in falling priority. On entering chapter 3, level 5, an item with the special pair (3,
// 5) wins even over an earlier item that lists chapter 3. The pointer leads into _levelBgGroup, so
// it must not be kept across a SetLevelBg call.
const LevelBgItem* UiLevelBgController::getCurLevelBgItem(int chap, int level) const {
  if (!_hasGroup) return nullptr;
  const auto& items = _levelBgGroup.LevelBgItems;
  for (const LevelBgItem& item : items)
    for (const LevelBgByChapLevel& s : item.Special)
      if (s.chapIndex == chap && s.levelIndex == level) return &item;
  // The chapter is the one entered last, also for the shape colour's fixed (0, 1).
  for (const LevelBgItem& item : items)
    for (int c : item.ChapIndexs)
      if (c == _lastChapIndex) return &item;
  // The last item serves the chapters that no item lists.
  return items.empty() ? nullptr : &items.back();
}

void UiLevelBgController::OnShowOrHideBgEffect(bool v) {
  if (BgEffectRoot) BgEffectRoot->SetActive(v);
  _lastBgEffectState = v;
}

// Leaves _lastBgEffectState alone, so that OnRecoverBgEffect can bring back what the last
// OnShowOrHideBgEffect call chose.
void UiLevelBgController::OnHideBgEffect() {
  if (BgEffectRoot) BgEffectRoot->SetActive(false);
}

void UiLevelBgController::OnRecoverBgEffect() {
  if (BgEffectRoot) BgEffectRoot->SetActive(_lastBgEffectState);
}

void UiLevelBgController::OnShowOrHideLogoEffect(bool v) {
  if (LogoEffectRoot) LogoEffectRoot->SetActive(v);
}

Color UiLevelBgController::GetRectColor() const {
  const LevelBgItem* item = getCurLevelBgItem(0, 1);
  return item ? item->ShapeColor : Color::clear();
}

void UIBgChange::Start() {
  // The image kit draws simple, filled and sliced images; these repeat the reference's picture.
  for (auto& img : Bgs)
    if (img && Reference) img->sprite = Reference->sprite;
}

}  // namespace ib
