/*
 * Lets the player choose a nickname and an avatar, both kept in PlayerPrefs. SetUp fills the
 * screen once, giving a first-time player a random name and avatar, and builds one picker item per
 * configured avatar. Show then remembers the name and avatar on display, and TrySendUserInfo
 * compares against that snapshot to tell the rank service only about real changes. SetUp must
 * therefore run before the snapshot, and nothing may renew the snapshot before the comparison.
 */
#include "ui/UINameSetting.h"

#include <random>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "services/GameSound.h"
#include "services/RankDateMgr.h"
#include "ui/UIIconItem.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UISetting.h"

namespace ib {

namespace {

RegisterComponent<UINameSetting> reg("UINameSetting", [](auto& f) {
  f.Field("returnBtn", &UINameSetting::returnBtn);
  f.Field("editNameBtn", &UINameSetting::editNameBtn);
  f.Field("randomNameBtn", &UINameSetting::randomNameBtn);
  f.Field("cancelBtn", &UINameSetting::cancelBtn);
  f.Field("okBtn", &UINameSetting::okBtn);
  f.Field("nameText", &UINameSetting::nameText);
  f.Field("errorText", &UINameSetting::errorText);
  f.Field("headImage", &UINameSetting::headImage);
  f.Field("editPanel", &UINameSetting::editPanel);
  f.Field("inputField", &UINameSetting::inputField);
  f.Field("iconContent", &UINameSetting::iconContent);
  f.Field("iconItem", &UINameSetting::iconItem);
  f.Field("nameLibrary", &UINameSetting::nameLibrary);
});

void Click() { GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK); }

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "né" takes
// three bytes but counts as 2. The name limit is thus the same for accented and plain letters.
int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// A single generator, seeded on first use and shared by the name and avatar draws.
std::mt19937& Rng() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

const std::vector<HeadSprites>& Heads() { return GameConfigs::gameConfig().UserInfoConfig.HeadSprites; }

// An empty path or a failed load leaves the image with the picture it already has.
void ShowSprite(Image* image, const SpriteRef& ref) {
  if (!image || ref.path.empty()) return;
  if (auto sprite = Resources::Load<Sprite>(ref.path)) image->sprite = sprite;
}

// The stored avatar, or -1 when the stored index is not one of the configured avatars.
int StoredIcon() {
  const int i = PlayerPrefs::GetInt(PrefKeys::iconKey, 0);
  return i >= 0 && i < static_cast<int>(Heads().size()) ? i : -1;
}

}  // namespace

void UINameSetting::Awake() {
  auto bind = [](const Ref<Button>& b, std::function<void()> fn) {
    if (b) b->onClick.AddListener(std::move(fn));
  };
  bind(returnBtn, [this] {
    Click();
    Leave();
  });
  bind(editNameBtn, [this] {
    Click();
    // The field starts from the stored name each time, so text abandoned by an earlier cancel
    // doesn't come back.
    if (inputField) inputField->SetText(PlayerPrefs::GetString(PrefKeys::nickNmaeKey));
    if (editPanel) editPanel->SetActive(true);
  });
  bind(randomNameBtn, [this] {
    Click();
    // Only fills the field; the name is stored when OK accepts it.
    if (inputField) inputField->SetText(RandomName());
  });
  bind(cancelBtn, [this] {
    Click();
    if (editPanel) editPanel->SetActive(false);
  });
  bind(okBtn, [this] {
    Click();
    // The panel isn't closed here: EditorTextForNickName closes it on success, and a refused name
    // leaves it open for another try.
    EditorTextForNickName(inputField.get(), editPanel.get(), [this] { ShowErrorText(); });
  });
  if (editPanel) editPanel->SetActive(false);
  if (errorText) errorText->gameObject()->SetActive(false);
  SetUp();
}

// Reached from both Awake and Show, whichever comes first; the flag keeps a second run from adding
// every avatar to the picker again.
void UINameSetting::SetUp() {
  if (setUp_) return;
  setUp_ = true;
  if (PlayerPrefs::HasKey(PrefKeys::nickNmaeKey)) {
    const std::string name = PlayerPrefs::GetString(PrefKeys::nickNmaeKey);
    // An empty stored name leaves the label with its existing text.
    if (!name.empty() && nameText) nameText->text = name;
  } else {
    const std::string name = RandomName();
    if (nameText) nameText->text = name;
    PlayerPrefs::SetString(PrefKeys::nickNmaeKey, name);
  }
  const auto& heads = Heads();
  if (heads.empty()) {
    Log::Error("UINameSetting: the configuration lists no avatars; the picker stays empty");
  } else if (!PlayerPrefs::HasKey(PrefKeys::iconKey)) {
    // Both ends of the range are included, so three avatars give 0 to 2; the empty list was ruled
    // out above.
    const int i = std::uniform_int_distribution<int>(0, static_cast<int>(heads.size()) - 1)(Rng());
    ShowSprite(headImage.get(), heads[i].UserImages);
    PlayerPrefs::SetInt(PrefKeys::iconKey, i);
  } else if (StoredIcon() < 0) {
    // The bad index stays in the preferences, so no picker item is marked until the player chooses
    // one.
    Log::Error("UINameSetting: the stored avatar ", PlayerPrefs::GetInt(PrefKeys::iconKey, 0),
               " is not configured; showing the first");
    ShowSprite(headImage.get(), heads[0].HeadSprite);
  } else {
    ShowSprite(headImage.get(), heads[StoredIcon()].HeadSprite);
  }
  if (!iconItem || !iconContent) return;
  // The template itself stays hidden; its copies are switched on one by one below.
  iconItem->gameObject()->SetActive(false);
  // Read after the branches above so that an avatar drawn just now is marked too.
  const int stored = StoredIcon();
  for (int i = 0; i < static_cast<int>(heads.size()); ++i) {
    UIIconItem* item = Instantiate(iconItem.get(), iconContent.get());
    item->transform()->SetLocalScale({1, 1, 1});
    item->gameObject()->SetActive(true);
    item->gameObject()->name = "icon" + std::to_string(i);
    item->index = i;
    ShowSprite(item->icon.get(), heads[i].HeadSprite);
    // Set without notifying, or building the picker would run OnValueChange and SelectIcon as if
    // the player had chosen.
    if (item->toggle) item->toggle->SetIsOnWithoutNotify(i == stored);
    if (item->selected) item->selected->SetActive(i == stored);
  }
}

// The snapshot comes after SetUp so that it holds the name and avatar actually shown. Hiding
// through this method renews it as well.
void UINameSetting::Show(bool isShow) {
  if (isShow) SetUp();
  gameObject()->SetActive(isShow);
  lastNickName = nameText ? nameText->text : "";
  lastHeadId = PlayerPrefs::GetInt(PrefKeys::iconKey, 0);
}

// Reads the list as one name per line, dropping a trailing carriage return and blank lines:
// "Ann\r\n\r\nBob" yields Ann and Bob. Returns an empty string when the list can't be loaded or
// holds no names.
std::string UINameSetting::RandomName() const {
  std::vector<std::string> names;
  if (auto list = Resources::Load<TextAsset>(nameLibrary)) {
    size_t start = 0;
    const std::string& t = list->text;
    while (start <= t.size()) {
      size_t end = t.find('\n', start);
      if (end == std::string::npos) end = t.size();
      std::string line = t.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) names.push_back(line);
      start = end + 1;
    }
  }
  if (names.empty()) {
    Log::Error("UINameSetting: the name list ", nameLibrary, " has no names");
    return "";
  }
  // The empty list has to be handled before this, since size() - 1 on an unsigned zero would wrap
  // to a huge index.
  return names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(Rng())];
}

// Works on the field and panel it is handed. An empty name or one over UserNameLength runs
// `action` and stores nothing: with a limit of 10, ten characters pass and eleven don't.
void UINameSetting::EditorTextForNickName(InputField* inputf, GameObject* obj, const std::function<void()>& action) {
  const std::string text = inputf ? inputf->text() : "";
  const UserInfoConfig& info = GameConfigs::gameConfig().UserInfoConfig;
  if (text.empty() || CodePoints(text) > info.UserNameLength) {
    if (action) action();
    return;
  }
  // Tested before the new name is stored below, as that creates the key; the coins are paid only
  // while no name has been stored.
  if (!PlayerPrefs::HasKey(PrefKeys::nickNmaeKey)) {
    DataMgr::AddCoin(info.ChangeRwardCoin, ItemNode::GAIN_TYPE::NONE);
    // The reward popup shows the coins once it is in the scene.
    UIMgr::Absent("UIShowBuy");
  }
  if (nameText) nameText->text = text;
  PlayerPrefs::SetString(PrefKeys::nickNmaeKey, text);
  PlayerPrefs::DeleteKey(PrefKeys::laterGameTimeKey);
  if (obj) obj->SetActive(false);
  TrySendUserInfo();
}

// Name and avatar are compared separately but sent together. The snapshot moves along with each
// change, so a repeated call with nothing new sends nothing.
void UINameSetting::TrySendUserInfo() {
  bool changed = false;
  const std::string shown = nameText ? nameText->text : "";
  if (shown != lastNickName) {
    lastNickName = shown;
    changed = true;
  }
  const int head = PlayerPrefs::GetInt(PrefKeys::iconKey, 0);
  if (head != lastHeadId) {
    lastHeadId = head;
    changed = true;
  }
  if (!changed) return;
  GameController* c = GameController::Instance.get();
  if (c && c->RankDateMgr) c->RankDateMgr->OnChangeUserInfo(lastNickName, lastHeadId);
}

// Stores the choice at once but doesn't report it; that waits for TrySendUserInfo, when a name is
// accepted or the screen is left. An index outside the configured avatars is ignored.
void UINameSetting::SelectIcon(int index) {
  const auto& heads = Heads();
  if (index < 0 || index >= static_cast<int>(heads.size())) return;
  ShowSprite(headImage.get(), heads[index].UserImages);
  PlayerPrefs::SetInt(PrefKeys::iconKey, index);
  if (!iconContent) return;
  for (UIIconItem* item : iconContent->GetComponentsInChildren<UIIconItem>()) {
    // Exactly the matching item ends up on. Setting the toggles silently keeps them from calling
    // back into this method through OnValueChange.
    if (item->toggle) item->toggle->SetIsOnWithoutNotify(item->index == index);
    if (item->selected) item->selected->SetActive(item->index == index);
  }
}

void UINameSetting::Leave() {
  if (editPanel) editPanel->SetActive(false);
  // Deactivated directly instead of through Show(false), which would renew the snapshot and hide
  // the player's changes from TrySendUserInfo below.
  gameObject()->SetActive(false);
  // Back to settings, from wherever the screen was opened (the in-level prompt included).
  UIMgr* ui = UIMgr::Current();
  if (ui && ui->settingView) {
    ui->settingView->Show();
  } else if (ui && ui->logo) {
    UIMgr::Absent("UISetting");
    ui->logo->Show(true);
  } else {
    UIMgr::Absent("UISetting");
  }
  TrySendUserInfo();
}

void UINameSetting::ShowErrorText() { FlashErrorText(errorText); }

// Static and given its label, so it depends on no instance of this screen. While the message is
// visible, further calls return early and don't extend its time.
void UINameSetting::FlashErrorText(const Ref<Text>& errorText) {
  if (!errorText || errorText->gameObject()->activeSelf()) return;
  Ref<Text> t = errorText;
  // One text for an empty name and a long one alike.
  t->text =
      "Type a name of 1 to " + std::to_string(GameConfigs::gameConfig().UserInfoConfig.UserNameLength) + " characters";
  t->gameObject()->SetActive(true);
  // The callback holds its own Ref, copied from the parameter, and tests it because the label may
  // be gone after 2.5 seconds.
  Tweens::DelayedCall(
      2.5f,
      [t] {
        if (t) t->gameObject()->SetActive(false);
      },
      true)
      ->SetTarget(t->gameObject());
}

}  // namespace ib
