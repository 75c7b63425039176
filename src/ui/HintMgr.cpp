/*
 * Sells hints for the current level and draws attention to the button when the player seems stuck.
 * EnterLevel has to run at each level start: it loads the level's limits, gives a new level fresh
 * counters and sets the idle deadline. LoseLevel and ResetLevel count failed attempts, while
 * Update watches the deadline and keeps the warning moving. OnClickHint picks the payment, then
 * disables the button and ends the warning. Without a controller or config the methods fall back
 * to 0, false or no action.
 */
#include "ui/HintMgr.h"

#include <string>

#include "data/AdNode.h"
#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/Utility.h"
#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "services/GameSound.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"
#include "ui/UIPress.h"

namespace ib {

namespace {

RegisterComponent<HintMgr> reg("HintMgr", [](auto& f) {
  f.Field("Hint", &HintMgr::Hint);
  f.Field("HintNum", &HintMgr::HintNum);
  f.Field("HintCoin", &HintMgr::HintCoin);
  f.Field("state1", &HintMgr::state1);
  f.Field("state2", &HintMgr::state2);
  f.Field("state3", &HintMgr::state3);
  f.Field("finger", &HintMgr::finger);
  f.Field("icon", &HintMgr::icon);
  f.Field("noCharge", &HintMgr::noCharge);
});

GameController* Controller() { return GameController::Instance.get(); }

const GameConfig* Config() {
  GameController* c = Controller();
  return c ? c->gameConfig() : nullptr;
}

// With no config the price is 0, so a balance of 0 or more passes the coin check in OnClickHint.
int HintPrice() {
  const GameConfig* config = Config();
  return config ? config->prompt.提示一次需要的金币 : 0;
}

void Show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void HintMgr::Awake() {
  if (Hint) {
    Hint->onClick.AddListener([this] { OnClickHint(); });
    UIPress::AddTo(Hint->gameObject());
  }
  Show(finger, false);
  Show(noCharge, false);
  _forbiddenHint = false;
}

void HintMgr::OnDestroy() {
  if (fingerTweener) fingerTweener->Kill();
  if (iconTweener) iconTweener->Kill();
}

void HintMgr::SetForbiddenHint(bool value) {
  _forbiddenHint = value;
  // Greyed as well as switched off, so that a disabled button also looks it.
  Utility::SetBtnInteractable(Hint.get(), !value);
}

HintMgr* HintMgr::Current() {
  GameController* c = Controller();
  UIGameView* view = c && c->uimgr ? c->uimgr->gameView.get() : nullptr;
  return view ? view->hintMgr.get() : nullptr;
}

int HintMgr::GetLevelNo() {
  GameController* c = Controller();
  return c ? c->GetCurLevelNo() : 0;
}

// Both indexes count from 0: a chapter with 10 hintLevels accepts levels 0 to 9, while 10 or -1
// gives false.
bool HintMgr::HasConfig(int chap, int level) {
  const GameConfig* config = Config();
  if (!config || chap < 0 || chap >= static_cast<int>(config->capters.size())) return false;
  return level >= 0 && level < static_cast<int>(config->capters[chap].hintLevels.size());
}

bool HintMgr::GetHintState() {
  // Every level this build plays is a puzzle level; the challenge levels bring their own type.
  GameController* c = Controller();
  AdmobManager* ads = AdmobManager::Instance;
  return ads && ads->CheckVideaLoaded() && c && c->CheckFunSwitch(GameController::EFunctionSwitch::eAd);
}

void HintMgr::SetHintConfig(int hintResetMax, int hintLoseMax, int hintTimeMax, bool isFree) {
  _hintResetMax = hintResetMax;
  _hintLoseMax = hintLoseMax;
  _hintTimeMax = hintTimeMax;
  _isFree = isFree;
  // One negative limit turns the automatic warning off, whereas 0 is a real limit: hintTimeMax 0
  // lets the warning start as soon as time passes the moment of entry.
  _autoHint = hintResetMax >= 0 && hintLoseMax >= 0 && hintTimeMax >= 0;
}

void HintMgr::OnCheckForbiddenHint() {
  GameController* c = Controller();
  if (!c || c->testscene) return;
  const GameConfig* config = c->gameConfig();
  Level* level = c->level();
  bool forbidden = false;
  // The level object is named after its prefab plus "(Clone)", so the suffix is added to each
  // listed asset name before comparing.
  if (config && level)
    for (const std::string& p : config->prompt.LevelsPath)
      forbidden = forbidden || level->gameObject()->name == Utility::GetAssetName(p) + "(Clone)";
  SetForbiddenHint(forbidden);
}

void HintMgr::CheckFreeHasHint() {
  GameController* c = Controller();
  const GameConfig* config = Config();
  if (!c || !config) return;
  const HintChapter& h = config->GetHintChapter(c->GetCurrentChapIndex(), c->GetCurrentLevelIndex());
  SetHintConfig(h.hintResetMax, h.hintLoseMax, h.hintTimeMax, h.isFree);
}

// With lastLevel at 0, losses and retries under a nonzero level number go uncounted until
// EnterLevel runs again, and that entry counts as a new level. A beginWarnTime of -1 means no idle
// deadline.
void HintMgr::ClearCounters() {
  lastLevel = 0;
  beginWarnTime = -1;
  loseCount = 0;
  resetCount = 0;
}

void HintMgr::EnterLevel() {
  // These two come first because the code below reads the _hintTimeMax, _isFree and _forbiddenHint
  // they set.
  OnCheckForbiddenHint();
  CheckFreeHasHint();
  const int now = GetLevelNo();
  if (lastLevel != now) {
    // A different level: its counters start again. A retry or a loss keeps them.
    ClearCounters();
    OnStopShake(false);
    lastLevel = now;
  }
  // Set on a retry too: entering at 100 s with a limit of 60 puts the deadline at 160 s.
  beginWarnTime = Time::time() + static_cast<float>(_hintTimeMax);
  UpdateHintBtnState(true);
}

void HintMgr::UpdateHintBtnState(bool updateBtnState) {
  hintState = GetHintState();
  if (HintNum) HintNum->text = std::to_string(DataMgr::GetIdea());
  if (HintCoin) HintCoin->text = std::to_string(HintPrice());
  // One face shows at a time: an idea or a free level wins, then a ready video, then coins.
  // Passing false refreshes the numbers and leaves the faces alone.
  if (updateBtnState) {
    const bool byIdea = _isFree || DataMgr::GetIdea() >= 1;
    Show(state2, byIdea);
    Show(state1, !byIdea && hintState);
    Show(state3, !byIdea && !hintState);
  }
  Utility::SetBtnInteractable(Hint.get(), !_forbiddenHint);
}

void HintMgr::UpdateDate() {
  if (HintNum) HintNum->text = std::to_string(DataMgr::GetIdea());
}

void HintMgr::ShowHint() {
  if (GameController* c = Controller()) c->CreatePrompt();
}

void HintMgr::ShowNoCharge() {
  UIMgr::Absent("UIChargeView");
  if (!noCharge) return;
  Ref<GameObject> note = noCharge;
  // A second tap within 2.5 s cancels the earlier timer, which would otherwise hide the note too
  // soon.
  Tweens::Kill(note.get());
  note->SetActive(true);
  Tweens::DelayedCall(
      2.5f,
      [note] {
        if (note) note->SetActive(false);
      },
      true)
      ->SetTarget(note.get());
}

void HintMgr::OnClickHint() {
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
  GameLog::ClickHintBtn();
  GameController* c = Controller();
  // A video may have loaded since the faces were drawn.
  hintState = GetHintState();
  if (DataMgr::GetIdea() >= 1 || _isFree) {
    DataMgr::MinusIdea(1, ItemNode::CONSUME_TYPE::IDEA);  // a free level without ideas takes nothing
    ShowHint();
  } else if (hintState) {
    if (!c) return;
    // The reward arrives after this call, so the component is tested again by then. ShowHint is
    // static and runs even if the button is gone.
    Ref<HintMgr> self(this);
    c->PlayAds(
        static_cast<int>(AdNode::ADWELFARE::PROMPT),
        [self] {
          ShowHint();
          if (self) self->UpdateHintBtnState(false);
        },
        GetLevelNo());
  } else if (DataMgr::GetCoin() < HintPrice()) {
    // Too few coins, say 50 against a price of 100: the method returns before the button is
    // disabled, so the player can tap again.
    UIMgr* ui = c ? c->uimgr.get() : nullptr;
    if (ui && ui->chargeView)
      c->ShowCharge(1);  // back to the level afterwards
    else
      ShowNoCharge();
    return;
  } else {
    DataMgr::MinusCoin(HintPrice(), ItemNode::CONSUME_TYPE::IDEA);
    ShowHint();
  }
  // Taken (or the video asked for): one hint per attempt, and the warning has done its work.
  SetForbiddenHint(true);
  ClearCounters();
  OnStopShake(false);
  UpdateHintBtnState(false);
  hintState = GetHintState();
  UIMgr* ui = c ? c->uimgr.get() : nullptr;
  if (ui && ui->gameView) ui->gameView->UpdateMoney();
}

void HintMgr::LoseLevel() {
  // Losses alone do not start the warning; ResetLevel adds them to the retries when it next
  // checks.
  if (GetLevelNo() == lastLevel && !_forbiddenHint && _autoHint && _hintLoseMax >= 1) ++loseCount;
}

void HintMgr::ResetLevel() {
  if (GetLevelNo() != lastLevel || _forbiddenHint || !_autoHint) return;
  ++resetCount;
  // With the default limit of 2, one loss followed by one retry gives 1 + 1 and starts the
  // warning.
  if (loseCount + resetCount >= _hintResetMax) beginWarn = true;
}

void HintMgr::ResetWarnParam() {
  ClearCounters();
  OnStopShake(false);
}

void HintMgr::Update() {
  if (_forbiddenHint || !_autoHint) return;
  if (beginWarnTime > 0 && Time::time() > beginWarnTime) beginWarn = true;
  if (beginWarn) OnShake();
}

// Called every frame during a warning. scaleEnd and shakeEnd let one sequence per object run at a
// time, and the callback closing each sequence opens the way for the next.
void HintMgr::OnShake() {
  if (finger && !finger->activeSelf()) finger->SetActive(true);
  if (finger && scaleEnd) {
    scaleEnd = false;
    Ref<HintMgr> self(this);
    auto seq = Tweens::NewSequence();
    seq->Append(Tweens::Scale(finger->transform(), Vector3(1.4f, 1.4f, 0), 0.5f));
    seq->Append(Tweens::Scale(finger->transform(), Vector3(1, 1, 0), 0.5f));
    seq->AppendCallback([self] {
      if (self) self->scaleEnd = true;
    });
    seq->SetTarget(finger.get());
    fingerTweener = seq;
  }
  if (icon && shakeEnd && Time::time() > lastShakeTime) {
    shakeEnd = false;
    Ref<HintMgr> self(this);
    auto seq = Tweens::NewSequence();
    // One pass is two turns of 0.15 s. Four passes take about 1.2 s, then the fifth takes the else
    // branch, which sets shakeCount back to 0.
    if (shakeCount < 4) {
      seq->Append(Tweens::Rotate(icon->transform(), Vector3(0, 0, -15), 0.15f));
      seq->Append(Tweens::Rotate(icon->transform(), Vector3(0, 0, 15), 0.15f));
      seq->AppendCallback([self] {
        if (self) self->shakeEnd = true;
      });
      ++shakeCount;
    } else {
      // Back to rest, then a second's pause before the next burst.
      seq->Append(Tweens::Rotate(icon->transform(), Vector3(0, 0, 0), 0.15f));
      seq->AppendCallback([self] {
        if (!self) return;
        self->lastShakeTime = Time::time() + 1;
        self->shakeCount = 0;
        self->shakeEnd = true;
      });
    }
    seq->SetTarget(icon.get());
    iconTweener = seq;
  }
}

void HintMgr::OnStopShake(bool bResetForbiddenHint) {
  beginWarn = false;
  if (fingerTweener) fingerTweener->Kill();
  if (iconTweener) iconTweener->Kill();
  fingerTweener = iconTweener = nullptr;
  if (finger) {
    finger->SetActive(false);
    finger->transform()->localScale = Vector3(1, 1, 1);
  }
  if (icon) icon->transform()->localEulerAngles = Vector3(0, 0, 0);
  // A killed sequence may not reach its closing callback, and flags left false would block the
  // next warning.
  shakeEnd = scaleEnd = true;
  // Despite the parameter's name, true disables the button.
  if (bResetForbiddenHint) SetForbiddenHint(true);
}

}  // namespace ib
