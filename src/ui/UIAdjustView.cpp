#include "ui/UIAdjustView.h"

#include <cstdio>
#include <string>

#include "drawing/TouchAdjust.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/UIGraphic.h"
#include "platform/UISelectable.h"
#include "services/AdmobManager.h"
#include "services/GameLog.h"
#include "services/GameSound.h"
#include "ui/UIBlack.h"
#include "ui/UILogo.h"
#include "ui/UIMgr.h"
#include "ui/UISetting.h"
#include "ui/UIStartView.h"

namespace ib {

namespace {

RegisterComponent<UIAdjustView> reg("UIAdjustView", [](auto& f) {
  f.Field("btnReturn", &UIAdjustView::btnReturn);
  f.Field("btnReset", &UIAdjustView::btnReset);
  f.Field("btnClean", &UIAdjustView::btnClean);
  f.Field("touchAdjust", &UIAdjustView::touchAdjust);
  f.Field("slider", &UIAdjustView::slider);
  f.Field("text", &UIAdjustView::text);
});

// "0.5", "1.25", "0": at most two places, no trailing zeros.
std::string Short(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace

void UIAdjustView::Awake() {
  if (btnReturn) btnReturn->onClick.AddListener([this] { OnReturn(); });
  if (btnReset)
    btnReset->onClick.AddListener([this] {
      if (touchAdjust) touchAdjust->ResetCircle();
      GameSound::PlayUi(GameSound::STATE_UI::BUTTON_ONCLICK);
    });
  if (btnClean)
    btnClean->onClick.AddListener([this] {
      if (touchAdjust) touchAdjust->CleanArea();
    });
  if (slider && touchAdjust) {
    slider->SetValueWithoutNotify(touchAdjust->Deflection * 10);
    slider->onValueChanged.AddListener([this](float s) {
      if (!touchAdjust) return;
      touchAdjust->Deflection = s / 10;
      ShowDeflection();
    });
  }
  ShowDeflection();
}

void UIAdjustView::ShowDeflection() {
  if (text && touchAdjust) text->text = Short(touchAdjust->Deflection);
}

void UIAdjustView::Show(bool flag, EBeforview beforview) {
  _eBeforview = beforview;
  // The return button's picture says where it leads: home to the title screen, or closing back to settings.
  Transform* icon = btnReturn ? btnReturn->gameObject()->transform()->Find("icon") : nullptr;
  if (Image* image = icon ? icon->gameObject()->GetComponent<Image>() : nullptr)
    if (auto sprite = Resources::Load<Sprite>(beforview == EBeforview::Setting ? "ui/icons/close" : "ui/icons/home"))
      image->sprite = sprite;
  // The test area shows the world through the screen: level select, up under the title screen since the
  // start, would show in it.
  if (UIMgr* ui = UIMgr::Current(); flag && ui && ui->startView && ui->startView->gameObject()->activeSelf())
    ui->startView->Show(false);
  // The title screen's banner would cover the test area and its buttons.
  if (flag && AdmobManager::Instance) AdmobManager::Instance->ShowBannerAd(false);
  gameObject()->SetActive(flag);
}

void UIAdjustView::OnReturn() {
  UIBlack::Run([self = Ref<UIAdjustView>(this)] {
    if (!self) return;
    GameController* c = GameController::Instance.get();
    UIMgr* ui = c ? c->uimgr.get() : nullptr;
    bool shown = false;
    if (self->_eBeforview == EBeforview::Setting && ui && ui->settingView) {
      ui->settingView->Show();
      shown = true;
    } else if (self->_eBeforview == EBeforview::Setting) {
      UIMgr::Absent("UISetting");
    } else if (ui && ui->logo) {
      ui->logo->Show(true);
      shown = true;
    } else {
      UIMgr::Absent("UILogo");
    }
    // Without the screen to go back to, the player plays on rather than look at nothing.
    if (!shown && c && ui) c->EnterCurrentLevel(false);
    self->Show(false, self->_eBeforview);
  });
  GameSound::PlayUi(GameSound::STATE_UI::BUTTON_CANCEL);
}

void UIAdjustView::OnDisable() {
  GameLog::SendSetting();
  if (touchAdjust) touchAdjust->CleanArea();
}

}  // namespace ib
