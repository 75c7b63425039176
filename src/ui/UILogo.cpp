/*
 * Runs the title screen: its buttons lead to other screens through the UIBlack transition, and a
 * timed gift counts down beside them. The level that the start button leads to lives in
 * PlayerPrefs as "chapter_level"; UpdateStartBtnText writes it, while SetStarBtnText and OnStart
 * parse it and check it against the chapter list. The gift moves from InitGift, which fixes the
 * opening time, through FixedUpdate, which enables the button when that time comes, to OnOpenGift,
 * which pays and records it as taken.
 */
#include "ui/UILogo.h"

#include <functional>
#include <optional>
#include <utility>

#include "data/DataMgr.h"
#include "data/DateTime.h"
#include "data/GameConfig.h"
#include "data/ItemNode.h"
#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/UILayoutGroup.h"
#include "services/AdmobManager.h"
#include "services/GameSound.h"
#include "ui/LogoAnim.h"
#include "ui/UIBlack.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"
#include "ui/UIPress.h"
#include "ui/UIRankView.h"
#include "ui/UISetting.h"
#include "ui/UIStartView.h"
#include "ui/UiLevelBgController.h"

namespace ib {

namespace {

RegisterComponent<UILogo> reg("UILogo", [](auto& f) {
  f.Field("btnStart", &UILogo::btnStart);
  f.Field("btnLevel", &UILogo::btnLevel);
  f.Field("btnShop", &UILogo::btnShop);
  f.Field("btnCharge", &UILogo::btnCharge);
  f.Field("btnSetting", &UILogo::btnSetting);
  f.Field("btnRank", &UILogo::btnRank);
  f.Field("btnChallenge", &UILogo::btnChallenge);
  f.Field("txtStart", &UILogo::txtStart);
  f.Field("btnGift", &UILogo::btnGift);
  f.Field("GiftObj", &UILogo::GiftObj);
  f.Field("GiftTime", &UILogo::GiftTime);
  f.Field("logoAnim", &UILogo::logoAnim);
});

using UiSound = GameSound::STATE_UI;

// Chapters count from 0, so this is -1 when the list is empty and no chapter number then passes
// the range checks.
int LastChapter() { return static_cast<int>(DataMgr::GetAbCapter().size()) - 1; }
// An unknown chapter gives -1, as does one with no levels, so any parsed level number lies beyond
// it.
int LastLevel(int chap) {
  const auto& capters = DataMgr::GetAbCapter();
  return chap >= 0 && chap <= LastChapter() ? static_cast<int>(capters[chap].LevelPath.size()) - 1 : -1;
}

/// "chapter_level" as two numbers; nothing for any other text.
std::optional<std::pair<int, int>> ParseLevelKey(const std::string& s) {
  const size_t cut = s.find('_');
  // Exactly one underscore with text on both sides is accepted: "3_12" goes on as 3 and 12, while
  // "_4", "3_" and "1_2_3" are refused.
  if (cut == std::string::npos || cut == 0 || cut + 1 == s.size() || s.find('_', cut + 1) != std::string::npos)
    return std::nullopt;
  int parts[2];
  const std::string halves[2] = {s.substr(0, cut), s.substr(cut + 1)};
  for (int i = 0; i < 2; ++i) {
    // Six digits at most, and digits alone, keep std::stoi from throwing on overflow or bad text;
    // a minus sign is refused too, so callers never see negative numbers.
    if (halves[i].size() > 6) return std::nullopt;
    for (char ch : halves[i])
      if (ch < '0' || ch > '9') return std::nullopt;
    parts[i] = std::stoi(halves[i]);
  }
  return std::make_pair(parts[0], parts[1]);
}

}  // namespace

void UILogo::Awake() {
  // One button's route: `present` tests that the target screen exists before anything is hidden,
  // `name` is what gets logged if it doesn't, and `open` runs inside the transition.
  struct Entry {
    Ref<Button> button;
    bool (*present)(UIMgr&);
    const char* name;
    std::function<void(UIMgr&)> open;
    UiSound sound;
  };
  // Takes the entry by value because the click listener keeps its own copy after Awake returns.
  auto bind = [this](Entry e) {
    if (!e.button) return;
    UIPress::AddTo(e.button->gameObject());
    e.button->onClick.AddListener([this, e] {
      UIMgr* ui = UIMgr::Current();
      // A screen this scene lacks: stay here rather than go to nothing.
      if (!ui || !e.present(*ui)) return UIMgr::Absent(e.name);
      GameSound::PlayUi(e.sound);
      Show(false);
      auto open = e.open;
      // The screen holder is looked up again inside the callback instead of keeping the pointer
      // from the click, since the callback may run after the holder has changed or gone.
      UIBlack::Run([open] {
        if (UIMgr* screens = UIMgr::Current()) open(*screens);
      });
    });
  };
  bind({btnLevel, [](UIMgr& u) { return bool(u.startView); }, "UIStartView",
        [](UIMgr& u) {
          if (u.startView) u.startView->Show(true);
        },
        UiSound::BUTTON_ONCLICK});
  bind({btnShop, [](UIMgr& u) { return bool(u.shopview); }, "UIShopView", [](UIMgr&) {}, UiSound::BUTTON_ONCLICK});
  bind({btnCharge, [](UIMgr& u) { return bool(u.chargeView); }, "UIChargeView",
        [](UIMgr&) {
          if (GameController* c = GameController::Instance.get()) c->ShowCharge(0);
        },
        UiSound::BUTTON_ONCLICK});
  bind({btnSetting, [](UIMgr& u) { return bool(u.settingView); }, "UISetting",
        [](UIMgr& u) {
          if (u.settingView) u.settingView->Show();
        },
        UiSound::BUTTON_CANCEL});
  bind({btnRank, [](UIMgr& u) { return bool(u.rankView); }, "UIRankView",
        [](UIMgr& u) {
          if (u.rankView) u.rankView->Show(true);
        },
        UiSound::BUTTON_ONCLICK});
  bind({btnChallenge, [](UIMgr& u) { return bool(u.ChallengeView); }, "UIChallengeView", [](UIMgr&) {},
        UiSound::BUTTON_CONFIRM});
  if (btnStart) {
    UIPress::AddTo(btnStart->gameObject());
    btnStart->onClick.AddListener([this] { OnStart(); });
  }
  if (btnGift) btnGift->onClick.AddListener([this] { OnOpenGift(); });
}

namespace {
constexpr const char* kGiftOpenTimeKey = "giftOpenTimeKey";
constexpr const char* kGiftKey = "giftKeyHour";
std::string TwoDigits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

// Called on every Show, so it must be repeatable: a stored opening time is kept, and the countdown
// carries on across runs. With giftTimeHour at 2 and a first visit at 10:00, 12:00 is stored and
// later visits count towards that same time.
void UILogo::InitGift() {
  const int hours = GameConfigs::gameConfig().giftTimeHour;
  // A gift already taken, or a configured wait below one hour, hides the whole gift.
  if (PlayerPrefs::GetInt(kGiftKey, 0) == 1 || hours < 1) {
    if (GiftObj) GiftObj->SetActive(false);
    return;
  }
  _openTime = PlayerPrefs::GetString(kGiftOpenTimeKey, "");
  // Text that doesn't parse as a time is treated like a first visit and replaced by a new opening
  // time.
  if (_openTime.empty() || !DateTime::Parse(_openTime)) {
    _openTime = GameClock::Now().AddHours(hours).ToString();
    PlayerPrefs::SetString(kGiftOpenTimeKey, _openTime);
  }
  // Puts the gift back to waiting even if its time has passed; the next FixedUpdate then finds the
  // time reached and enables the button again.
  if (GiftObj) GiftObj->SetActive(true);
  if (GiftTime) GiftTime->gameObject()->SetActive(true);
  if (btnGift) btnGift->SetInteractable(false);
}

// Does nothing while the gift is hidden, which covers the taken and switched-off cases from
// InitGift. Once the countdown label is off, the time is no longer compared until InitGift turns
// the label on again.
void UILogo::FixedUpdate() {
  if (!GiftObj || !GiftObj->activeSelf()) return;
  const auto open = DateTime::Parse(_openTime);
  const DateTime now = GameClock::Now();
  if (GiftTime && GiftTime->gameObject()->activeSelf() && open && *open > now) {
    const long left = static_cast<long>(open->SecondsSince(now));
    // With 3725 seconds left, the three parts are 1, 2 and 5, shown as 01:02:05.
    GiftTime->text = TwoDigits(left / 3600 % 24) + ":" + TwoDigits(left / 60 % 60) + ":" + TwoDigits(left % 60);
    return;
  }
  if (GiftTime) GiftTime->gameObject()->SetActive(false);
  if (btnGift) btnGift->SetInteractable(true);
  for (Image* image : GiftObj->GetComponentsInChildren<Image>()) image->color = Color{1, 1, 1, 1};
}

void UILogo::OnOpenGift() {
  // Guards against a second payment; the waiting time isn't tested here, as the button stays
  // disabled until FixedUpdate enables it.
  if (PlayerPrefs::GetInt(kGiftKey, 0) == 1) return;
  // The reward popup is the shop's; without it the gift is still paid.
  if (DataMgr::CheckShopItemUnlock(3, 1)) {
    DataMgr::AddCoin(500, ItemNode::GAIN_TYPE::RWARDBOX);
    Log::Info("UILogo: gift of 500 coins");
  } else {
    DataMgr::SetShopItemUnlock(3, 1, true);
    Log::Info("UILogo: gift of theme 1 as a try-out");
  }
  // Stored in the preferences so that InitGift keeps the gift hidden on later visits and runs.
  PlayerPrefs::SetInt(kGiftKey, 1);
  if (GiftObj) GiftObj->SetActive(false);
}

void UILogo::OnEnable() {
  if (GameSound* s = GameSound::Instance()) s->BGMChange(GameSound::STATE_BGM::MAIN);
}

// Hiding runs through here as well, so the gift and the challenge button are refreshed both ways;
// the banner, caption and background effect are touched only when showing.
void UILogo::Show(bool isShow) {
  gameObject()->SetActive(isShow);
  ShowScene(isShow);
  InitGift();
  if (isShow) {
    if (AdmobManager::Instance) AdmobManager::Instance->ShowBannerAd(true);
    SetStarBtnText();
    if (UiLevelBgController* bg = UiLevelBgController::Instance.get()) bg->OnShowOrHideBgEffect(true);
  }
  if (btnChallenge) btnChallenge->gameObject()->SetActive(UIGameView::CheckUnlockChallengeLevel());
  // The row's places at once, for a press or a look before the next frame's layout.
  if (isShow && btnLevel) LayoutRebuilder::Rebuild(btnLevel->gameObject()->parent());
}

void UILogo::ShowScene(bool isShow) {
  if (LogoAnim* a = logoAnim.get()) a->gameObject()->SetActive(isShow);
}

// Hides the little scene at once and leaves the rest to the transition callback. Level select is
// shown first, so when the remembered level can't be entered the player is simply left there.
void UILogo::OnStart() {
  GameSound::PlayUi(UiSound::BUTTON_CONFIRM);
  ShowScene(false);
  // The callback may outlive this screen, so it holds a Ref and tests it before use instead of
  // capturing `this`.
  Ref<UILogo> self(this);
  UIBlack::Run([self] {
    if (self) self->Show(false);
    UIMgr* ui = UIMgr::Current();
    UIStartView* start = ui ? ui->startView.get() : nullptr;
    if (start)
      start->Show(true);
    else
      UIMgr::Absent("UIStartView");
    const auto at = ParseLevelKey(PlayerPrefs::GetString(PrefKeys::lastPlayLevelNameKey, ""));
    if (!at) return;
    const auto [c, l] = *at;
    // The final level of the last chapter isn't entered from here: if that chapter is 4 and its
    // last level 19, "4_18" goes on into the level but "4_19" stops at level select.
    if (c > LastChapter() || (c == LastChapter() && l >= LastLevel(c))) return;
    // A level number beyond its chapter's end, as after the chapter list has shrunk, is not
    // entered either.
    if (l > LastLevel(c)) return;
    if (start) start->SetCurrentChalLevel(c, l);
    if (GameController* g = GameController::Instance.get()) g->EnterLevel(c, l, true);
  });
}

// Without a remembered level, or with one that can't be parsed or names an unknown chapter, the
// caption stays as it was. The level's name appears only where OnStart wouldn't stop at the end of
// the last chapter.
void UILogo::SetStarBtnText() {
  if (!txtStart || !PlayerPrefs::HasKey(PrefKeys::lastPlayLevelNameKey)) return;
  if (DataMgr::CheckPassAllLevel()) {
    txtStart->text = "START ";
    return;
  }
  const auto at = ParseLevelKey(PlayerPrefs::GetString(PrefKeys::lastPlayLevelNameKey, ""));
  if (!at) return;
  const auto [c, l] = *at;
  if (c > LastChapter()) return;
  if (c == LastChapter() && l >= LastLevel(c))
    txtStart->text = "START";
  else
    txtStart->text = "Level " + DataMgr::GetLevelName(c, l);
}

// Normalises the position before storing it. If chapter 1 ends at level 9 and isn't the last, (1,
// 10) rolls over to 2_0; if that is a story level and chapter 2 isn't the last either, 2_1 is
// stored. A chapter out of range changes nothing.
void UILogo::UpdateStartBtnText(int currChap, int currLevel) {
  if (currChap < 0 || currChap > LastChapter()) return;
  if (currLevel > LastLevel(currChap) && currChap < LastChapter()) {
    ++currChap;
    currLevel = 0;
  }
  if (currChap != LastChapter() && DataMgr::IsStoryLevel(currChap, currLevel)) ++currLevel;
  PlayerPrefs::SetString(PrefKeys::lastPlayLevelNameKey, std::to_string(currChap) + "_" + std::to_string(currLevel));
  if (txtStart) txtStart->text = DataMgr::GetLevelName(currChap, currLevel);
}

}  // namespace ib
