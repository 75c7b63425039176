// The desktop host: its vibration is a log line and a shake of the window,
// and its dialogs are drawn in the game on a canvas above everything.
#include "platform/HostActivity.h"

#include <algorithm>

#include "platform/Display.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace ib {

namespace {

std::unique_ptr<HostActivity>& Slot() {
  static std::unique_ptr<HostActivity> host;
  return host;
}

constexpr int kDialogCanvasOrder = 32100;  // above the stand-in ads too
const Color kShade{0.08f, 0.09f, 0.12f, 0.75f};
const Color kPanel{0.97f, 0.97f, 0.98f, 1};
const Color kInk{0.16f, 0.18f, 0.24f, 1};
const Color kConfirm{0.93f, 0.44f, 0.47f, 1};
const Color kCancel{0.35f, 0.38f, 0.45f, 1};

Ref<GameObject>& OpenDialog() {
  static Ref<GameObject> dialog;
  return dialog;
}

GameObject* Centred(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
  GameObject* g = GameObject::Create(name, parent);
  RectTransform* rt = g->AddRect();
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return g;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& s, int size, Color c, Vector2 pos,
            Vector2 box) {
  Text* t = Centred(name, parent, pos, box)->AddComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = c;
  t->alignment = TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

void CloseDialog() {
  GameObject* g = OpenDialog().get();
  OpenDialog() = nullptr;
  if (!g || !Engine::Current()) return;
  g->SetActive(false);  // gone from this frame on; freed at its end
  Engine::Current()->Destroy(g);
}

void AddButton(GameObject* panel, const std::string& name, float x, Color c, const std::string& label,
               const std::string& pressed, const std::string& tag) {
  GameObject* g = Centred(name, panel, {x, -130}, {210, 76});
  Image* im = g->AddComponent<Image>();
  im->color = c;
  Button* b = g->AddComponent<Button>();
  b->targetGraphic = im;
  b->onClick.AddListener([pressed, tag] {
    Log::Info("host: dialog \"", tag, "\" ", pressed);
    CloseDialog();
  });
  Label(g, "Text", label, 28, Color::white(), {0, 0}, {200, 70});
}

// A dim page taking every press, with the title, the wrapped message and the
// two buttons on a panel. A newer dialog takes the place of an open one.
void ShowDialog(const std::string& title, const std::string& message, const std::string& confirm,
                const std::string& cancel, const std::string& tag) {
  CloseDialog();
  if (!Engine::Current()) return;
  GameObject* root = GameObject::Create("HostDialog");
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kDialogCanvasOrder;
  canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;  // the whole panel on any aspect
  GameObject* page = GameObject::Create("Page", root);
  RectTransform* rt = page->AddRect();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  page->AddComponent<Image>()->color = kShade;
  GameObject* panel = Centred("Panel", page, {0, 0}, {540, 420});
  panel->AddComponent<Image>()->color = kPanel;
  Label(panel, "Title", title, 36, kInk, {0, 150}, {480, 60});
  Label(panel, "Message", message, 24, kCancel, {0, 20}, {480, 180});
  AddButton(panel, "Confirm", 125, kConfirm, confirm, "confirmed (the desktop has nothing to open)", tag);
  AddButton(panel, "Cancel", -125, kCancel, cancel, "cancelled", tag);
  OpenDialog() = root;
}

}  // namespace

void HostActivity::StartShock(int64_t time) {
  Log::Info("host: StartShock ", time);
  // A phone buzzes for `time` milliseconds; a picture needs longer to be seen.
  float seconds = 0.15f + static_cast<float>(std::clamp<int64_t>(time, 0, 1000)) / 200.0f;
  Display::Shake(seconds, 6);
}

void HostActivity::IndirectShowDialog(const std::string& title, const std::string& message, const std::string& confirm,
                                      const std::string& cancel, const std::string& tag) {
  Log::Info("host: IndirectShowDialog \"", title, "\", \"", message, "\", \"", confirm, "\", \"", cancel, "\", \"", tag,
            "\"");
  ShowDialog(title, message, confirm, cancel, tag);
}
void HostActivity::DoEvaluation() { Log::Info("host: DoEvaluation"); }

HostActivity& HostActivity::Current() {
  static HostActivity desktop;
  return Slot() ? *Slot() : desktop;
}

void HostActivity::Set(std::unique_ptr<HostActivity> host) { Slot() = std::move(host); }

}  // namespace ib
