/*
 * Runs the in-level screen: the ink bar, the settings drawer and the win flow. ShowWin either
 * offers a video for full stars or goes straight to ShowRealWin, and collecting or skipping that
 * offer ends there too. ShowRealWin fills the panel from the controller's star count, the saved
 * totals and the reward that ShowAds picks, then checks the nickname, challenge and rating
 * prompts. New stars stay hidden while the store is writing, and Update tries again on later
 * frames. Moves to another level or screen are made in UIBlack callbacks that fetch the controller
 * afresh.
 */
#include "ui/UIGameView.h"

#include <algorithm>
#include <cmath>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "services/GameSound.h"
#include "services/PhoneVibrate.h"
#include "ui/Evaluation.h"
#include "ui/HintMgr.h"
#include "ui/UIBlack.h"
#include "ui/UIEvaluation.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UINameSetting.h"
#include "ui/UIPress.h"
#include "ui/UiLevelBgController.h"
#include "ui/Welfare.h"

namespace ib {

namespace {

// Music, skipped without the sound player.
void Music(GameSound::STATE_BGM state) {
  if (GameSound* s = GameSound::Instance()) s->BGMChange(state);
}
constexpr auto kConfirm = GameSound::STATE_UI::BUTTON_CONFIRM, kClick = GameSound::STATE_UI::BUTTON_ONCLICK,
               kOther = GameSound::STATE_UI::BUTTON_OTHER2, kCancel = GameSound::STATE_UI::BUTTON_CANCEL;

RegisterComponent<UIGameView> reg("UIGameView", [](auto& f) {
  f.Field("txtLevelName1", &UIGameView::txtLevelName1);
  f.Field("txtMoneyCount", &UIGameView::txtMoneyCount);
  f.Field("txtFlowerCount", &UIGameView::txtFlowerCount);
  f.Field("btnRetry1", &UIGameView::btnRetry1);
  f.Field("btnHome", &UIGameView::btnHome);
  f.Field("btnSetting", &UIGameView::btnSetting);
  f.Field("hintMgr", &UIGameView::hintMgr);
  f.Field("SetOn", &UIGameView::SetOn);
  f.Field("SetOff", &UIGameView::SetOff);
  f.Field("btnShake", &UIGameView::btnShake);
  f.Field("btnMute", &UIGameView::btnMute);
  f.Field("muteImage", &UIGameView::muteImage);
  f.Field("shakeImage", &UIGameView::shakeImage);
  f.Field("btnFeel", &UIGameView::btnFeel);
  f.Field("processBg3", &UIGameView::processBg3);
  f.Field("processBg1", &UIGameView::processBg1);
  f.Field("processBg2", &UIGameView::processBg2);
  f.Field("processFg", &UIGameView::processFg);
  f.Field("txtPenValue", &UIGameView::txtPenValue);
  f.Field("gamestars", &UIGameView::gamestars);
  f.Field("winview", &UIGameView::winview);
  f.Field("txtLevelName", &UIGameView::txtLevelName);
  f.Field("stars", &UIGameView::stars);
  f.Field("starsbg", &UIGameView::starsbg);
  f.Field("txtTotalStar", &UIGameView::txtTotalStar);
  f.Field("score", &UIGameView::score);
  f.Field("btnBack", &UIGameView::btnBack);
  f.Field("btnOK", &UIGameView::btnOK);
  f.Field("btnRetry", &UIGameView::btnRetry);
  f.Field("winviewAD", &UIGameView::winviewAD);
  f.Field("adStars", &UIGameView::adStars);
  f.Field("collect", &UIGameView::collect);
  f.Field("collectIcon", &UIGameView::collectIcon);
  f.Field("skip", &UIGameView::skip);
  f.Field("btnAds", &UIGameView::btnAds);
  f.Field("coinImage", &UIGameView::coinImage);
  f.Field("ideaImage", &UIGameView::ideaImage);
  f.Field("adImage", &UIGameView::adImage);
  f.Field("wheelImage", &UIGameView::wheelImage);
  f.Field("coinText", &UIGameView::coinText);
  f.Field("ideaText", &UIGameView::ideaText);
  f.Field("adCoin", &UIGameView::adCoin);
  f.Field("nickNamePanel", &UIGameView::nickNamePanel);
  f.Field("editorName", &UIGameView::editorName);
  f.Field("nickOKBtn", &UIGameView::nickOKBtn);
  f.Field("notNowBtn", &UIGameView::notNowBtn);
  f.Field("randomNameBtn", &UIGameView::randomNameBtn);
  f.Field("errorText", &UIGameView::errorText);
  f.Field("unlockChallengePanel", &UIGameView::unlockChallengePanel);
  f.Field("closeBtn", &UIGameView::closeBtn);
  f.Field("goPlayChallenge", &UIGameView::goPlayChallenge);
});

// Ink bar colours: plenty left, past the three-star mark, past the two-star mark.
constexpr Color kInkGreen{183 / 255.0f, 219 / 255.0f, 133 / 255.0f, 1};
constexpr Color kInkOrange{239 / 255.0f, 201 / 255.0f, 151 / 255.0f, 1};
constexpr Color kInkPink{239 / 255.0f, 167 / 255.0f, 171 / 255.0f, 1};
constexpr Color kGreyStar{0.67f, 0.67f, 0.67f, 1};

GameController* Controller() { return GameController::Instance.get(); }

void SetShown(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
void SetShown(const Ref<GameObject>& go, bool on) { SetShown(go.get(), on); }
// Switches a component's whole object on or off, not just the component. A Ref<GameObject> goes to
// the plain overload above, because a non-template function wins over an equally good template.
template <class C>
void SetShown(const Ref<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

void SetText(const Ref<Text>& t, const std::string& s) {
  if (t) t->text = s;
}

// Axis 0 is the width and axis 1 the height.
void SetSize(GameObject* go, float w, float h) {
  if (!go) return;
  UILayout::SetSizeWithCurrentAnchors(go, 0, w);
  UILayout::SetSizeWithCurrentAnchors(go, 1, h);
}

Image* FirstImage(GameObject* go) { return go ? go->GetComponentInChildren<Image>(true) : nullptr; }

// The player's current level when there is no title screen to return to.
void PlayOn(GameController* c) {
  // The chapter has to be settled first, because the level is looked up within it.
  int chap = DataMgr::GetCurrentChap(true);
  c->EnterLevel(chap, DataMgr::GetCurrentLevel(chap, true), true);
}

}  // namespace

// Defined here, where Evaluation.h is included: deleting the object that mEvaluation owns needs
// its complete type.
UIGameView::UIGameView() = default;
UIGameView::~UIGameView() = default;

// A button left unwired in the scene is skipped, so Awake can list its buttons without testing
// them. Calling this twice for one button would add a second listener, and a click would then act
// twice.
void UIGameView::Bind(Button* b, std::function<void()> fn) {
  if (!b) return;
  b->onClick.AddListener(std::move(fn));
  UIPress::AddTo(b->gameObject());
}

void UIGameView::Awake() {
  Bind(btnRetry1, [this] { OnClickRetry(); });
  Bind(btnHome, [this] { OnClickHome(); });
  Bind(btnSetting, [this] { OnClickSet(); });
  // The two toggles report a value and not a click, so they are wired by hand and get no UIPress.
  if (btnShake) btnShake->onValueChanged.AddListener([this](bool on) { OnClickShake(on); });
  if (btnMute) btnMute->onValueChanged.AddListener([this](bool on) { OnClickMute(on); });
  Bind(btnFeel, [this] { OnClickFeel(); });
  Bind(btnBack, [this] { OnClickBack(); });
  Bind(btnOK, [this] { OnClickNext(); });
  Bind(btnRetry, [this] { OnClickRetry(); });
  Bind(collect, [this] { OnClickCollect(); });
  Bind(skip, [this] { OnClickSkip(); });
  Bind(btnAds, [this] { OnClickAd(); });
  Bind(nickOKBtn, [this] { OnChangeNickNameOkBtn(); });
  Bind(notNowBtn, [this] { SetShown(nickNamePanel, false); });
  Bind(closeBtn, [this] { SetShown(unlockChallengePanel, false); });
  Bind(goPlayChallenge, [this] { OnGoChallenge(); });
  Bind(randomNameBtn, [this] { OnRandomName(); });
  DataMgr::UpdateLimitTimeShopItemLock();
  mEvaluation = std::make_unique<Evaluation>();
}

void UIGameView::Start() {
  // Without a stored choice the game starts with sound and vibration on: the mute flag falls back
  // to 0 and the shake flag to 1.
  if (btnMute) btnMute->SetIsOn(PlayerPrefs::GetInt(ismute, 0) == 1);
  if (btnShake) btnShake->SetIsOn(PlayerPrefs::GetInt(isShake, 1) == 1);
}

void UIGameView::OnEnable() {
  ShowBox();
  Music(GameSound::STATE_BGM::GAME);
  UpdateMoney();
  // Only over a level: enabled at start-up, before any level, the view would put the title screen's
  // remembered level back to the first one.
  GameController* c = Controller();
  if (UIMgr* ui = UIMgr::Current(); c && c->level() && ui && ui->logo)
    ui->logo->UpdateStartBtnText(c->GetCurrentChapIndex(), c->GetCurrentLevelIndex());
}

void UIGameView::Show(bool isShow, const std::string& titleStr, ELEVELTYPE eleveltype) {
  gameObject()->SetActive(isShow);
  if (!isShow) return;
  // Has to be set before UpdateProcessBar, which returns early for other level types and would
  // otherwise judge this level by the previous one's type. Hiding returns above, so a call with
  // isShow false leaves the stored type and the titles alone.
  _eleveltype = eleveltype;
  SetShown(winview, false);
  UpdateProcessBar(0);
  Time::SetTimeScale(1);
  SetText(txtLevelName1, titleStr);
  SetText(txtLevelName, titleStr);
  // OnClickSet flips the state, so calling it while the drawer is open closes it. Without the test
  // it would open a closed drawer on entering a level.
  if (isSetOn) OnClickSet();
  UpdateMoney();
  if (GameSound* s = GameSound::Instance()) s->LowerBGMSound(false);
}

void UIGameView::UpdateMoney() {
  SetText(txtMoneyCount, std::to_string(DataMgr::GetCoin()));
  if (hintMgr) hintMgr->UpdateDate();
}

// Takes the ink used so far and returns the stars it still earns. ink3 is the full budget, while
// ink1 and ink2 are marks on the ink left. With marks 300 and 600 in a budget of 1000, using 500
// leaves 500: above 300 but not above 600, so the bar is orange, reads 50% and the result is 2.
// The comparisons are strict, so exactly 600 left also gives 2. Other level types and a level
// without a budget give 1.
int UIGameView::UpdateProcessBar(int ink) {
  if (_eleveltype != ELEVELTYPE::COMMON_LEVEL) return 1;
  GameController* c = Controller();
  Level* level = c ? c->level() : nullptr;
  if (!level || level->ink3 <= 0) {
    if (level) Log::Warning("UIGameView.UpdateProcessBar: the level has no ink budget");
    return 1;
  }
  const int ink1 = level->ink1, ink2 = level->ink2, ink3 = level->ink3;
  // Using more than the budget counts as nothing left, which keeps the bar width and the
  // percentage from going negative.
  const int left = std::max(ink3 - ink, 0);
  if (processBg3) {
    Rect track = UILayout::LocalRect(processBg3);
    const float W = track.width, H = track.height;
    // The widths are shares of the processBg3 track, so the marks for ink1 and ink2 line up with
    // the point where the shrinking foreground passes them.
    SetSize(processBg1, W * static_cast<float>(ink1) / static_cast<float>(ink3), H);
    SetSize(processBg2, W * static_cast<float>(ink2) / static_cast<float>(ink3), H);
    SetSize(processFg, static_cast<float>(left) * W / static_cast<float>(ink3), H + 2.5f);
  }
  if (Image* fill = processFg ? processFg->GetComponent<Image>() : nullptr)
    fill->color = left > ink2 ? kInkGreen : (left > ink1 ? kInkOrange : kInkPink);
  // Rounded down, so 999 left of 1000 already reads 99%.
  const int percent = static_cast<int>(std::floor(static_cast<double>(left) / ink3 * 100.0));
  SetText(txtPenValue, std::to_string(percent) + "%");
  // The first star is not touched, since the lowest result is still 1.
  if (gamestars.size() > 1) SetShown(gamestars[1].get(), left > ink1);
  if (gamestars.size() > 2) SetShown(gamestars[2].get(), left > ink2);
  return left > ink2 ? 3 : (left > ink1 ? 2 : 1);
}

void UIGameView::ShowFlower(bool isShow, int count, int max) {
  SetShown(txtFlowerCount, isShow);
  SetText(txtFlowerCount, std::to_string(count) + "/" + std::to_string(max));
}

void UIGameView::ShowBox() {
  // The reward-box logos come with the reward boxes.
  if (!starBox) UIMgr::Absent("StarlRwardBoxLogo");
  if (!levelBox) UIMgr::Absent("LevelRwardBoxLogo");
}

void UIGameView::OnClickSet() {
  // The new state is stored first, and the sound and the visibility of the drawer's parts are
  // derived from it. Show relies on this flip to close an open drawer.
  isSetOn = !isSetOn;
  GameSound::PlayUi(isSetOn ? kConfirm : kCancel);
  SetShown(SetOn, isSetOn);
  SetShown(SetOff, !isSetOn);
  SetShown(btnShake, isSetOn);
  SetShown(btnMute, isSetOn);
  SetShown(btnFeel, isSetOn);
}

void UIGameView::OnClickShake(bool on) {
  PhoneVibrate::SetIfOpenShake(on);
  PlayerPrefs::SetInt(isShake, on ? 1 : 0);
  // The picture is on while vibration is off; muteImage below likewise hides while its own toggle
  // is on.
  if (shakeImage) shakeImage->SetEnabled(!on);
  GameSound::PlayUi(on ? kConfirm : kCancel);
}

void UIGameView::OnClickMute(bool isMute) {
  // Without the sound player the drawer still keeps the player's choice.
  if (GameSound* s = GameSound::Instance())
    s->ChangeMute(isMute);
  else
    PlayerPrefs::SetInt(ismute, isMute ? 1 : 0);
  if (muteImage) muteImage->SetEnabled(!isMute);
  // Muting is silent; the confirm sound is played just when sound comes back.
  if (!isMute) GameSound::PlayUi(kConfirm);
}

void UIGameView::OnClickFeel() {
  UIMgr* ui = UIMgr::Current();
  // Tested before anything is logged or changed, so a tap without the adjust screen leaves the
  // running level and its log entry as they were.
  if (!ui || !ui->adjustView) {
    UIMgr::Absent("UIAdjustView");
    return;
  }
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::FEELADJUST);
  GameSound::PlayUi(kClick);
  Time::SetTimeScale(1);
  UIBlack::Run([] {
    if (GameController* c = Controller()) c->ShowAdjust(0);
  });
}

// Serves both the in-level retry button and the one on the win panel. The hints are reset before
// the fade is started, and the level is entered again from the fade's callback.
void UIGameView::OnClickRetry() {
  if (_eleveltype != ELEVELTYPE::COMMON_LEVEL) {
    Log::Warning("UIGameView.OnClickRetry: no challenge levels in this build");
    return;
  }
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::RETRY);
  if (hintMgr) hintMgr->ResetLevel();
  Time::SetTimeScale(1);
  UIBlack::Run([] {
    if (GameController* c = Controller()) c->EnterCurrentLevel(true);
  });
  Music(GameSound::STATE_BGM::GAME);
  GameSound::PlayUi(kOther);
}

void UIGameView::OnClickHome() {
  Time::SetTimeScale(1);
  if (_eleveltype != ELEVELTYPE::COMMON_LEVEL) {
    Log::Warning("UIGameView.OnClickHome: no challenge levels in this build");
    return;
  }
  Ref<UIGameView> self(this);
  UIBlack::Run([self] {
    GameController* c = Controller();
    if (!c) return;
    // The level is unloaded on both paths. After that the title screen opens if there is one;
    // otherwise PlayOn takes the chapter and level from the saved progress and not from the level
    // just left.
    c->UnloadCurrentLevel();
    UIMgr* ui = c->uimgr.get();
    if (ui && ui->logo) {
      if (self) self->Show(false, "", ELEVELTYPE::COMMON_LEVEL);
      ui->logo->Show(true);
      return;
    }
    // No title screen to go home to: the player goes on with the level in turn.
    UIMgr::Absent("UILogo");
    PlayOn(c);
  });
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::BACKHOME);
  if (hintMgr) hintMgr->ResetWarnParam();
  GameSound::PlayUi(kCancel);
}

// ---- Win panel -------------------------------------------------------------

namespace {

bool VideoReady() { return AdmobManager::Instance && AdmobManager::Instance->CheckVideaLoaded(); }

bool AdSwitchOn(GameController* c) { return c && c->CheckFunSwitch(GameController::EFunctionSwitch::eAd); }

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Keeps empty parts, so n separators give n + 1 parts: "7-1-" yields "7", "1" and an empty string,
// and an empty input yields one empty part. The date check further down therefore tests for empty
// parts as well as for the count.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char ch : s) {
    if (ch == sep)
      out.emplace_back();
    else
      out.back() += ch;
  }
  return out;
}

}  // namespace

void UIGameView::ShowWin() {
  GameController* c = Controller();
  if (!c) return;
  const int n = c->CurrStar();
  const bool loaded = VideoReady(), adOn = AdSwitchOn(c);
  Log::Info("CheckVideaLoaded: ", TrueFalse(loaded), ", EFunctionSwitch.eAd: ", TrueFalse(adOn));
  // The offer makes sense just when there is a star left to gain and a video can be played now.
  // Three stars, no loaded video or a switched-off ad feature lead directly to the result.
  if (n <= 2 && loaded && adOn)
    ShowBeforeWin();
  else
    ShowRealWin();
}

void UIGameView::ShowBeforeWin() {
  GameController* c = Controller();
  // Read before the fade and captured by value, so the offer shows the result as it stood when the
  // win was handled.
  const int n = c ? c->CurrStar() : 1;
  Ref<UIGameView> self(this);
  UIBlack::Run([self, n] {
    if (!self) return;
    SetShown(self->winviewAD.get(), true);
    if (Image* icon = self->collectIcon.get()) {
      // The wobble below loops without end, so an earlier one has to go first or reopening the
      // panel would stack a second loop on the same icon.
      Tweens::Kill(icon->gameObject());
      auto wobble = Tweens::NewSequence();
      wobble->Append(Tweens::ShakeRotation(icon->transform(), 2, Vector3(0, 0, 20), 10));
      wobble->AppendInterval(1);
      wobble->SetLoops(-1).SetUpdate(true).SetTarget(icon->gameObject());
    }
    // Star k is lit when the result is above k: with 2 stars, 0 and 1 are shown and 2 is hidden.
    // Both the limit of 3 and the list size bound the loop, so a shorter list is fine.
    for (int k = 0; k < 3 && k < static_cast<int>(self->adStars.size()); ++k) SetShown(self->adStars[k].get(), n > k);
  });
}

void UIGameView::OnClickCollect() {
  GameController* c = Controller();
  if (!c) return;
  GameSound::PlayUi(kClick);
  Ref<UIGameView> self(this);
  c->PlayAds(
      static_cast<int>(AdNode::ADWELFARE::STAR),
      [self] {
        GameController* gc = Controller();
        if (!gc || !self) return;
        // Both the controller's count and the saved level record are raised before ShowRealWin,
        // because the panel takes its stars from the first and its total from DataMgr. Changing
        // one alone would let them disagree.
        gc->SetCurrStar(3);
        DataMgr::SetLevelStar(gc->GetCurrentChapIndex(), gc->GetCurrentLevelIndex(), 3);
        SetShown(self->winviewAD.get(), false);
        self->ShowRealWin();
      },
      c->GetCurLevelNo());
}

void UIGameView::OnClickSkip() {
  GameSound::PlayUi(kCancel);
  SetShown(winviewAD, false);
  ShowRealWin();
}

// Builds the result panel. The stars and the reward come first, then the prompts that may open
// over it, and the score count starts once the panel is visible. Calling it counts as one more win
// for the nickname prompt, so it should run once per win.
void UIGameView::ShowRealWin() {
  GameController* c = Controller();
  if (!c) return;
  UIMgr* ui = c->uimgr.get();
  // What the panel stores goes to the disk after the win's commit, off this thread as well.
  PlayerPrefs::Batch batch;
  ShowKeptStars();
  ShowAds();
  // Raised before the nickname check, so this win is included. With a limit of 3 the third win
  // brings the count to 3, which is no longer below the limit, and the check then sets it back to
  // 0.
  DataMgr::PassLevelCount += 1;
  if (CheckNeedShowUserInfoBtn()) {
    Time::SetTimeScale(1);
    // Without the nickname service there is no random name to offer.
    if (!ui || !ui->nameSettingView) SetShown(randomNameBtn, false);
    Ref<UIGameView> self(this);
    UIBlack::Run([self] {
      if (self) SetShown(self->nickNamePanel.get(), true);
    });
    GameSound::PlayUi(kCancel);
    if (UiLevelBgController* bg = UiLevelBgController::Instance.get()) bg->OnShowOrHideBgEffect(false);
  }
  // The check also returns true once the key is stored, so the second test is what keeps the
  // announcement from opening again on later wins.
  if (CheckUnlockChallengeLevel() && !PlayerPrefs::HasKey(isLockChallgeLevelKey)) {
    if (ui && ui->ChallengeView) {
      PlayerPrefs::SetInt(isLockChallgeLevelKey, 1);
      SetShown(unlockChallengePanel, true);
    } else {
      // Kept for the first win once the challenge menu is there to go to.
      UIMgr::Absent("UIChallengeView");
    }
  }
  // Screens that this scene lacks get no button that would lead nowhere.
  SetShown(btnBack, ui && ui->startView);
  SetShown(winview, true);
  if (ui && ui->logo) {
    // The title screen's start button is moved on to the following level now, so it is right even
    // if the player leaves from this panel.
    const auto [nextChap, nextLevel] = NextLevelOf(c->GetCurrentChapIndex(), c->GetCurrentLevelIndex());
    ui->logo->UpdateStartBtnText(nextChap, nextLevel);
  }
  CountUp(score, 0, c->GetLevelScore(), "");
  TryShowEvaluationView();
}

// Replaces a count already running on the label. The start value is written at once, because the
// tween waits 0.3 seconds and the label would show its old text until then. The running value is
// shared by the getter and the setter and outlives this call.
void UIGameView::CountUp(const Ref<Text>& label, int from, int to, const std::string& suffix) {
  if (!label) return;
  Text* t = label.get();
  Tweens::Kill(t->gameObject());
  t->text = std::to_string(from) + suffix;
  auto shown = std::make_shared<int>(from);
  auto tween = Tweens::To([shown] { return *shown; },
                          [t, shown, suffix](int v) {
                            *shown = v;
                            t->text = std::to_string(v) + suffix;
                          },
                          to, 0.6f);
  tween->SetDelay(0.3f).SetUpdate(true).SetTarget(t->gameObject());
}

// Splits a total such as "45/90" at the slash: the suffix is "/90" and atoi stops at the slash,
// giving 45. With 3 stars now and 1 held before, the win added 2, so the count runs from 43 to 45.
// A replay that does worse adds 0 and the total stands still. Without a slash the suffix is empty.
void UIGameView::ShowKeptStars() {
  GameController* c = Controller();
  if (!c) return;
  const std::string total = DataMgr::GetTotalStar();
  const size_t slash = total.find('/');
  const std::string suffix = slash == std::string::npos ? "" : total.substr(slash);
  const int now = std::atoi(total.c_str());
  const int before = std::max(now - std::max(c->CurrStar() - oldStarValue, 0), 0);
  // A star shown is a star kept: until the win's commit is on disk the panel
  // shows none, and the total as it was.
  starsWaitForDisk_ = PlayerPrefs::IsWriting();
  if (starsWaitForDisk_) {
    // Stops star animations left from an earlier showing, which could otherwise bring a star back
    // while the panel is meant to show none.
    for (auto& img : flyImg)
      if (img) Tweens::Kill(img->gameObject());
    flyImg.clear();
    for (auto& star : stars) SetShown(star.get(), false);
    if (txtTotalStar) {
      Tweens::Kill(txtTotalStar->gameObject());
      txtTotalStar->text = std::to_string(before) + suffix;
    }
    return;
  }
  ShowStar();
  // The totals count up to what the win made of them.
  CountUp(txtTotalStar, before, now, suffix);
}

void UIGameView::Update() {
  // The win frame left the commit to the store's writer; a frame later the
  // panel waits for whatever of it is left (as a rule nothing) and shows them.
  if (!starsWaitForDisk_) return;
  PlayerPrefs::Save();
  // Asks the store again whether it is writing, which is what clears the flag. If a write is still
  // under way, the stars stay hidden and the next frame tries again.
  ShowKeptStars();
}

// Sorts the stars into three groups by index. With 3 stars now and 1 held before, star 0 turns
// grey as already owned, while 1 and 2 are queued to fly in; indexes at or above the result are
// hidden. Queueing follows the index, so FlyStar reveals them in that order.
void UIGameView::ShowStar() {
  for (auto& img : flyImg)
    if (img) Tweens::Kill(img->gameObject());
  flyImg.clear();
  GameController* c = Controller();
  const int n = c ? c->CurrStar() : 1;
  for (size_t i = 0; i < stars.size(); ++i) {
    GameObject* star = stars[i].get();
    if (!star) continue;
    Image* face = FirstImage(star);
    Image* bg = i < starsbg.size() ? starsbg[i].get() : nullptr;
    if (bg) {
      // The star background is reused from win to win, so its pending tween, colour, scale and
      // visibility are reset before it is given a new role.
      Tweens::Kill(bg->gameObject());
      bg->color = Color::white();
      bg->transform()->localScale = Vector3(1, 1, 1);
      bg->gameObject()->SetActive(false);
      // A background that is a child of the star sits at its parent's origin; one placed elsewhere
      // in the tree has to copy the world position.
      if (face && bg->gameObject()->parent() == face->gameObject())
        bg->transform()->localPosition = Vector3(0, 0, 0);
      else if (face)
        bg->transform()->SetPosition(face->transform()->position());
    }
    if (static_cast<int>(i) < n) {
      if (static_cast<int>(i) < oldStarValue) {
        if (bg) GrayXing(bg);
      } else {
        if (face) face->color = Color::white();
        if (bg) flyImg.emplace_back(bg);
      }
      star->SetActive(true);
    } else {
      star->SetActive(false);
    }
  }
  // Called even when no star is new, because its sequence also ends in ShowBox.
  FlyStar();
}

void UIGameView::GrayXing(Image* image) {
  Ref<Image> img(image);
  auto seq = Tweens::NewSequence();
  // The same one-second wait opens FlyStar's sequence, so stars already owned turn grey as the
  // first new one appears.
  seq->AppendInterval(1);
  seq->AppendCallback([img] {
    if (!img) return;
    img->gameObject()->SetActive(true);
    img->color = kGreyStar;
    if (auto* anim = img->gameObject()->GetComponent<Animator>()) anim->SetEnabled(false);
  });
  seq->SetUpdate(true).SetTarget(image->gameObject());
}

// Chains the reveals in one sequence: a second's wait, then a star and a pause of flyTime for each
// queued image. With two stars and a flyTime of 0.5 they appear at 1.0 and 1.5 seconds, and
// ShowBox runs at 2.0.
void UIGameView::FlyStar() {
  const float flyTime = GameConfigs::gameConfig().StarBoxFlyTime;
  auto seq = Tweens::NewSequence();
  seq->AppendInterval(1);
  for (const Ref<Image>& img : flyImg) {
    seq->AppendCallback([img] {
      if (!img) return;
      img->gameObject()->SetActive(true);
      if (auto* anim = img->gameObject()->GetComponent<Animator>()) {
        // Switching off and on also undoes GrayXing, which leaves the animator disabled on a star
        // that was grey in an earlier showing.
        anim->SetEnabled(false);  // from its first frame
        anim->SetEnabled(true);
      }
      if (GameSound* s = GameSound::Instance()) {
        // The previous star's sound is cut so that the new one is heard from its start.
        s->StopPlay(GameSound::AUDIOCLASS::EVENT);
        s->EventPlay(GameSound::STATE_EVENT::SHINING_FLY);
      }
    });
    seq->AppendInterval(flyTime);
  }
  Ref<UIGameView> self(this);
  seq->AppendCallback([self] {
    if (self) self->ShowBox();
  });
  seq->SetUpdate(true).SetTarget(gameObject());
}

// Picks the bonus offered for a video and shows its picture and amount. Everything is hidden first
// because the panel is reused and the previous win may have offered another kind.
void UIGameView::ShowAds() {
  for (auto* img : {coinImage.get(), ideaImage.get(), adImage.get(), coinText.get(), ideaText.get(), wheelImage.get()})
    if (img) img->gameObject()->SetActive(false);
  // GetADWALFAREType returns the kind and receives this member to fill with the action that hands
  // the bonus out. It is emptied first so that an action from an earlier win cannot be left over;
  // OnClickAd runs it after the video.
  curGetWelFale = nullptr;
  curwelfaretype = Welfare::GetADWALFAREType(curGetWelFale);
  using W = AdNode::ADWELFARE;
  switch (curwelfaretype) {
    case W::CATEGORY: {
      // The item is looked up by the type and index held in Welfare, and may be missing; the
      // amount then reads 0 and no picture is shown.
      const auto* item = GameConfigs::gameConfig().categories.GetItem(Welfare::curCateType, Welfare::curCateIndex);
      if (adImage) {
        std::shared_ptr<Sprite> sprite;
        if (item && !item->sprite.empty()) sprite = Resources::Load<Sprite>(item->sprite.path);
        if (sprite) {
          adImage->sprite = sprite;
          adImage->SetNativeSize();
        }
        // A skin without a picture of its own shows none, not a blank square.
        adImage->gameObject()->SetActive(sprite != nullptr);
      }
      SetText(adCoin, std::to_string(item ? item->coin : 0));
      SetShown(coinText, true);
      break;
    }
    case W::COIN:
      SetShown(coinImage, true);
      SetText(adCoin, std::to_string(Welfare::GetADWALFARECoinCount()));
      SetShown(coinText, true);
      break;
    case W::IDEA:
      SetShown(ideaImage, true);
      SetText(adCoin, std::to_string(Welfare::GetADWALFAREIdeaCount()));
      SetShown(ideaText, true);
      break;
    case W::WHEEL:
      SetShown(wheelImage, true);
      break;
    default:
      Log::Error("结算几面概率获得四种奖励出错");
      curwelfaretype = W::COIN;
      SetShown(adImage, true);
      SetText(adCoin, "200");
      SetShown(coinText, true);
      break;
  }
  // Decided afresh for each result panel, which also brings the button back after OnClickAd
  // disabled it.
  Utility::SetBtnInteractable(btnAds, VideoReady() && AdSwitchOn(Controller()));
  DataMgr::UpdateLimitTimeShopItemLock();
}

void UIGameView::OnClickAd() {
  GameController* c = Controller();
  if (!c) return;
  Ref<UIGameView> self(this);
  c->PlayAds(
      static_cast<int>(curwelfaretype),
      [self] {
        if (!self) return;
        if (self->curGetWelFale) {
          // The action is moved out and the member emptied before the call, so one bonus is handed
          // out once even if this callback ran again. The explicit reset is needed because a
          // moved-from std::function has no guaranteed state.
          auto give = std::move(self->curGetWelFale);
          self->curGetWelFale = nullptr;
          give();
        }
        self->UpdateMoney();
      },
      c->GetCurLevelNo());
  // Blocks a second request for the same bonus; the next ShowAds decides about the button again.
  Utility::SetBtnInteractable(btnAds, false);
  GameSound::PlayUi(kClick);
}

void UIGameView::OnClickBack() {
  Time::SetTimeScale(1);
  UIMgr* ui = UIMgr::Current();
  if (!ui || !ui->startView) {
    UIMgr::Absent("UIStartView");
    return;
  }
  UIBlack::Run([] {
    if (GameController* c = Controller()) c->ShowStart();
  });
  GameSound::PlayUi(kCancel);
  Music(GameSound::STATE_BGM::MAIN);
}

// Steps to the following level, crossing into the next chapter at the end of one. With 10 levels
// in chapter 0, level 8 gives {0, 9} and level 9 gives {1, 0}. In the last chapter there is
// nowhere to cross to, so its final level gives level + 1, an index without a level; callers have
// to allow for that.
std::pair<int, int> UIGameView::NextLevelOf(int chap, int level) {
  const auto& capters = DataMgr::GetAbCapter();
  if (chap >= 0 && chap < static_cast<int>(capters.size()) &&
      level + 1 > static_cast<int>(capters[chap].LevelPath.size()) - 1 && chap + 1 < static_cast<int>(capters.size()))
    return {chap + 1, 0};
  return {chap, level + 1};
}

void UIGameView::OnClickNext() {
  Time::SetTimeScale(1);
  UIBlack::Run([] {
    GameController* c = Controller();
    if (!c) return;
    const int chap = c->GetCurrentChapIndex(), level = c->GetCurrentLevelIndex();
    const auto& capters = DataMgr::GetAbCapter();
    // True for the final level of the last chapter. The test of chap against the size comes before
    // capters[chap] and guards that access, so the order of the conditions matters.
    const bool lastOfAll = chap + 1 >= static_cast<int>(capters.size()) && chap < static_cast<int>(capters.size()) &&
                           level + 1 >= static_cast<int>(capters[chap].LevelPath.size());
    UIMgr* ui = c->uimgr.get();
    if (lastOfAll && !(ui && ui->logo)) {
      // The game is done and there is no title screen to end on: play the level again.
      UIMgr::Absent("UILogo");
      c->EnterCurrentLevel(true);
      return;
    }
    c->EnterNextLevel();
  });
  GameSound::PlayUi(kConfirm);
  Music(GameSound::STATE_BGM::GAME);
}

void UIGameView::OnNickNameBtn() {
  UIMgr* ui = UIMgr::Current();
  if (!ui || !ui->nameSettingView) {
    UIMgr::Absent("UINameSetting");
    return;
  }
  Time::SetTimeScale(1);
  UIBlack::Run([] {
    if (GameController* c = Controller()) c->ShowNickName();
  });
  Show(false, "", _eleveltype);
  GameSound::PlayUi(kCancel);
}

// Decides whether this win asks for a nickname. Three routes lead to yes: a configured level, one
// time; enough days since the stored date; or enough wins past a start level. A stored nickname
// rules out all three. The check changes counters and stored dates as it goes, so it must be
// called once per win and not as a plain query.
bool UIGameView::CheckNeedShowUserInfoBtn() {
  if (PlayerPrefs::HasKey(PrefKeys::nickNmaeKey)) return false;
  GameController* c = Controller();
  if (!c) return false;
  const UserInfoConfig& info = GameConfigs::gameConfig().UserInfoConfig;
  if (c->GetCurrentChapIndex() == info.hintNickNameLevel.ChapterIndex &&
      c->GetCurrentLevelIndex() == info.hintNickNameLevel.LevelIndex &&
      !PlayerPrefs::HasKey(PrefKeys::firstHiteChange)) {
    PlayerPrefs::SetInt(PrefKeys::firstHiteChange, 1);
    return true;
  }
  bool r = false;
  const std::string today = GameClock::Now().Format("yyyy-M-d");
  if (!PlayerPrefs::HasKey(PrefKeys::laterGameTimeKey)) {
    // The first visit merely stores the date to count from; this route can prompt on a later win.
    PlayerPrefs::SetString(PrefKeys::laterGameTimeKey, today);
  } else {
    const std::string stored = PlayerPrefs::GetString(PrefKeys::laterGameTimeKey);
    auto parts = Split(stored, '-');
    std::optional<DateTime> from;
    if (parts.size() == 3) {
      char* e[3];
      long y = std::strtol(parts[0].c_str(), &e[0], 10), m = std::strtol(parts[1].c_str(), &e[1], 10),
           d = std::strtol(parts[2].c_str(), &e[2], 10);
      // Each part must be non-empty and consumed to its end, so "12a" is rejected instead of being
      // read as 12.
      if (!parts[0].empty() && !parts[1].empty() && !parts[2].empty() && !*e[0] && !*e[1] && !*e[2])
        from = DateTime::FromParts(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
    }
    if (!from) {
      Log::Error("UIGameView: the stored nickname prompt date '", stored, "' is not a date; counting from today");
      PlayerPrefs::SetString(PrefKeys::laterGameTimeKey, today);
    } else {
      // Rounded to the nearest whole day: 2.6 days count as 3.
      const double days = std::nearbyint(GameClock::UtcNow().SecondsSince(*from) / 86400.0);
      if (days >= info.manyDayLaterHintNick) {
        // Once the days are over, wins are still counted before the prompt comes. With a limit of
        // 2 and the counter at 0, two wins raise it and the third one prompts and restarts the
        // date.
        if (DataMgr::manyDayLaterHitAndPassLevelCount < info.manyDayLaterAndNickLevel) {
          DataMgr::manyDayLaterHitAndPassLevelCount += 1;
        } else {
          PlayerPrefs::SetString(PrefKeys::laterGameTimeKey, today);
          r = true;
        }
      }
    }
  }
  // These two exits hand back the answer of the day route, so a prompt due by date still appears
  // when the win count does not call for one.
  if (DataMgr::GetMaxLevel() <= info.startHintLevel) return r;
  if (DataMgr::PassLevelCount < info.everyTimeHintNickLevel) return r;
  DataMgr::PassLevelCount = 0;
  return true;
}

void UIGameView::OnChangeNickNameOkBtn() {
  // Brings back the background effect that ShowRealWin hid when it opened the nickname panel; this
  // happens before the early return, so it does not depend on the nickname service.
  if (UiLevelBgController* bg = UiLevelBgController::Instance.get()) bg->OnShowOrHideBgEffect(true);
  GameSound::PlayUi(kClick);
  UIMgr* ui = UIMgr::Current();
  if (!ui || !ui->nameSettingView) {
    UIMgr::Absent("UINameSetting");
    return;
  }
  ui->nameSettingView->EditorTextForNickName(editorName.get(), nickNamePanel.get(), [this] { ShowErrorText(); });
  UpdateMoney();
}

void UIGameView::ShowErrorText() { UINameSetting::FlashErrorText(errorText); }

void UIGameView::OnRandomName() {
  GameSound::PlayUi(kClick);
  UIMgr* ui = UIMgr::Current();
  if (!ui || !ui->nameSettingView) {
    UIMgr::Absent("UINameSetting");
    return;
  }
  if (editorName) editorName->SetText(ui->nameSettingView->RandomName());
}

void UIGameView::OnGoChallenge() {
  UIMgr* ui = UIMgr::Current();
  if (!ui || !ui->ChallengeView) {
    UIMgr::Absent("UIChallengeView");
    return;
  }
  SetShown(unlockChallengePanel, false);
}

bool UIGameView::CheckUnlockChallengeLevel() {
  // Once announced, the unlock holds even if the configured level is raised later.
  if (PlayerPrefs::HasKey(isLockChallgeLevelKey)) return true;
  return DataMgr::GetMaxLevel() >= GameConfigs::gameConfig().SpecialLevelConfig.unLockChallgeLevel;
}

void UIGameView::TryShowEvaluationView() {
  // A stored answer ends the matter before the level is looked at. After that an empty name from
  // CanShowEvaluationView means no prompt for this level, and a non-empty one supplies the key
  // stored below.
  if (DataMgr::CheckEvaluationInfo()) return;
  if (!mEvaluation) {
    Log::Info("mEvaluation == null!");
    return;
  }
  GameController* c = Controller();
  Level* level = c ? c->level() : nullptr;
  std::string name = mEvaluation->CanShowEvaluationView(level ? level->gameObject() : nullptr);
  if (name.empty()) return;
  UIMgr* ui = c->uimgr.get();
  if (!ui || !ui->evaluation) {
    // Kept for when the prompt can open: the level's offer is not used up.
    UIMgr::Absent("UIEvaluation");
    return;
  }
  PlayerPrefs::SetInt(Evaluation::GetEvaluationMainKey(name), 1);
  ui->evaluation->OnShowEvaluation();
}

}  // namespace ib
