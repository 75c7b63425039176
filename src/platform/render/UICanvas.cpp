// Canvases, canvas groups, masks and the rectangle layout of widgets.
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "platform/ComponentRegistry.h"
#include "platform/UI.h"

namespace ib {

// ---- Canvas ----------------------------------------------------------------

static RegisterComponent<Canvas> kCanvasReg("Canvas", [](auto& f) {
  f.Field("sortingOrder", &Canvas::sortingOrder);
  f.Enum("scaleMode", &Canvas::scaleMode,
         {{"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize},
          {"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize}});
  f.Field("referenceResolution", &Canvas::referenceResolution);
  f.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  f.Enum("screenMatchMode", &Canvas::screenMatchMode,
         {{"MatchWidthOrHeight", Canvas::ScreenMatchMode::MatchWidthOrHeight},
          {"Expand", Canvas::ScreenMatchMode::Expand},
          {"Shrink", Canvas::ScreenMatchMode::Shrink}});
  f.Field("constantScaleFactor", &Canvas::constantScaleFactor);
});

static RegisterComponent<CanvasGroup> kGroupReg("CanvasGroup", [](auto& f) {
  f.Field("alpha", &CanvasGroup::alpha);
  f.Field("interactable", &CanvasGroup::interactable);
  f.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  f.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
});

static RegisterComponent<RectMask2D> kMaskReg("RectMask2D");

namespace {

// The first enabled canvas on `go`; asked on every frame, so it builds no list.
Canvas* OwnCanvas(const GameObject* go) {
  Canvas* found = nullptr;
  go->ForEachComponent<Canvas>([&](Canvas* c) {
    if (!found && c->enabled()) found = c;
  });
  return found;
}

// The nearest enabled canvas strictly above `go`.
Canvas* CanvasAbove(const GameObject* go) {
  for (const GameObject* g = go->parent(); g; g = g->parent())
    if (Canvas* c = OwnCanvas(g)) return c;
  return nullptr;
}

}  // namespace

void Canvas::Awake() { EventSystem::Ensure(); }
void Canvas::OnEnable() { EventSystem::Ensure(); }

bool Canvas::isRootCanvas() const { return CanvasAbove(gameObject()) == nullptr; }

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  while (Canvas* up = CanvasAbove(root->gameObject())) root = up;
  return root;
}

float Canvas::scaleFactor() const {
  if (Canvas* up = CanvasAbove(gameObject())) return up->scaleFactor();
  if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
  float rw = static_cast<float>(Screen::width()) / referenceResolution.x;
  float rh = static_cast<float>(Screen::height()) / referenceResolution.y;
  if (screenMatchMode == ScreenMatchMode::Expand) return std::min(rw, rh);
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(rw, rh);
  // Blending the ratios in log space keeps a screen twice as wide and half as
  // tall at scale 1 with a match of 0.5, as phone layouts expect.
  float lw = std::log2(rw), lh = std::log2(rh);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  return std::exp2(lw + (lh - lw) * m);
}

Vector2 Canvas::size() const {
  float s = scaleFactor();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

namespace {

// Every canvas alive, kept by the canvases themselves: finding the root ones
// looks at these few instead of walking the whole scene every frame. Never
// freed: a scene held in a static may drop its canvases after it would be.
std::mutex gCanvasesLock;
std::vector<Canvas*>& AllCanvases() {
  static auto* all = new std::vector<Canvas*>;
  return *all;
}

// Appends where `go` comes in a walk of the scene, root by root, parents
// first, to `key`; false (and `key` as it was) when `go` is not in the scene.
bool AppendWalkKey(const GameObject* go, const std::vector<std::unique_ptr<GameObject>>& roots, std::vector<int>& key) {
  const size_t start = key.size();
  const GameObject* g = go;
  for (; g->parent(); g = g->parent()) {
    const auto& kids = g->parent()->children();
    auto it = std::find_if(kids.begin(), kids.end(), [g](auto& k) { return k.get() == g; });
    key.push_back(static_cast<int>(it - kids.begin()));
  }
  auto it = std::find_if(roots.begin(), roots.end(), [g](auto& r) { return r.get() == g; });
  if (it == roots.end()) {
    key.resize(start);
    return false;
  }
  key.push_back(static_cast<int>(it - roots.begin()));
  std::reverse(key.begin() + static_cast<std::ptrdiff_t>(start), key.end());
  return true;
}

}  // namespace

Canvas::Canvas() {
  std::lock_guard<std::mutex> lock(gCanvasesLock);
  AllCanvases().push_back(this);
}

Canvas::~Canvas() {
  std::lock_guard<std::mutex> lock(gCanvasesLock);
  auto& all = AllCanvases();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> out;
  RootCanvases(out);
  return out;
}

void Canvas::RootCanvases(std::vector<Canvas*>& out) {
  out.clear();
  Engine* e = Engine::Current();
  if (!e) return;
  // A root canvas is the first enabled one of an active object in the scene
  // with no enabled canvas above it; ties in order go by the scene walk. The
  // walk positions share one buffer kept from call to call: this runs every frame.
  struct Found {
    Canvas* canvas;
    size_t from, to;  // its walk position in `keys`
  };
  static thread_local std::vector<Found> found;
  static thread_local std::vector<int> keys;
  found.clear();
  keys.clear();
  {
    std::lock_guard<std::mutex> lock(gCanvasesLock);
    for (Canvas* c : AllCanvases()) {
      GameObject* g = c->gameObject();
      if (!g || !g->inScene() || !g->activeInHierarchy() || OwnCanvas(g) != c || CanvasAbove(g)) continue;
      const size_t from = keys.size();
      if (AppendWalkKey(g, e->roots(), keys)) found.push_back({c, from, keys.size()});
    }
  }
  const int* k = keys.data();
  std::sort(found.begin(), found.end(), [k](const Found& a, const Found& b) {
    if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
    return std::lexicographical_compare(k + a.from, k + a.to, k + b.from, k + b.to);
  });
  out.reserve(found.size());
  for (const Found& f : found) out.push_back(f.canvas);
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : RootCanvases()) LayoutRebuilder::Rebuild(c->gameObject());
}

// ---- CanvasGroup -----------------------------------------------------------

namespace {
// Walks the enabled groups from `go` upwards until one ignores its parents.
template <class F>
void ForGroups(const GameObject* go, F&& f) {
  for (const GameObject* g = go; g; g = g->parent()) {
    bool stop = false;
    g->ForEachComponent<CanvasGroup>([&](CanvasGroup* cg) {
      if (!cg->enabled()) return;
      f(*cg);
      stop |= cg->ignoreParentGroups;
    });
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject* go) {
  float a = 1;
  ForGroups(go, [&](const CanvasGroup& g) { a *= Mathf::Clamp01(g.alpha); });
  return a;
}

bool CanvasGroup::InteractableAt(const GameObject* go) {
  bool on = true;
  ForGroups(go, [&](const CanvasGroup& g) { on &= g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject* go) {
  bool on = true;
  ForGroups(go, [&](const CanvasGroup& g) { on &= g.blocksRaycasts; });
  return on;
}

// ---- layout ----------------------------------------------------------------

UILayout::Placement UILayout::Child(const Placement& parent, const GameObject* child) {
  Placement p;
  p.onCanvas = parent.onCanvas;
  const RectTransform* rt = child->rect();
  RectTransform fill;  // an object without a rectangle fills its parent
  if (!rt) {
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    fill.sizeDelta = {0, 0};
    rt = &fill;
  }
  const Rect& pr = parent.local;
  Vector2 aMin{pr.x + rt->anchorMin.x * pr.width, pr.y + rt->anchorMin.y * pr.height};
  Vector2 aMax{pr.x + rt->anchorMax.x * pr.width, pr.y + rt->anchorMax.y * pr.height};
  Vector2 size = (aMax - aMin) + rt->sizeDelta;
  const Transform* t = child->transform();
  Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x + t->localPosition.x,
                   aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y + t->localPosition.y};
  const float turn = t->localEulerAngles.z;
  // Most widgets are not turned: the same matrix without the sine and cosine
  // of 0 (of +0 only: a turn of -0 has a sine of -0).
  p.toScreen = parent.toScreen * (turn == 0 && !std::signbit(turn)
                                      ? Affine2{t->localScale.x, 0.0f * t->localScale.x, -0.0f * t->localScale.y,
                                                t->localScale.y, pivotPos.x, pivotPos.y}
                                      : Affine2::TRS(pivotPos, turn, {t->localScale.x, t->localScale.y}));
  p.local = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
  return p;
}

UILayout::Placement UILayout::Resolve(const GameObject* go) {
  if (!go) return {};
  if (Canvas* c = OwnCanvas(go); c && !CanvasAbove(go)) {
    // A root canvas covers the screen whatever its own transform says.
    Placement p;
    p.onCanvas = true;
    float s = c->scaleFactor();
    Vector2 size = c->size();
    p.toScreen = Affine2::TRS({static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f},
                              0, {s, s});
    p.local = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    return p;
  }
  if (!go->parent()) return {};
  Placement parent = Resolve(go->parent());
  if (!parent.onCanvas) return {};
  return Child(parent, go);
}

namespace {
Rect BoundsOf(const Affine2& m, const Rect& r) {
  Vector2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.xMax(), r.yMax()}),
                  m.Apply({r.x, r.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& v : c) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect UILayout::ScreenRect(const GameObject* go) {
  Placement p = Resolve(go);
  if (!p.onCanvas) return {};
  return BoundsOf(p.toScreen, p.local);
}

Vector2 UILayout::ScreenCenter(const GameObject* go) {
  Placement p = Resolve(go);
  if (!p.onCanvas) return {};
  return p.toScreen.Apply({p.local.x + p.local.width * 0.5f, p.local.y + p.local.height * 0.5f});
}

bool UILayout::ScreenToLocal(const GameObject* go, Vector2 screen, Vector2& local) {
  Placement p = Resolve(go);
  if (!p.onCanvas) return false;
  local = p.toScreen.Inverse().Apply(screen);
  return true;
}

bool UILayout::Contains(const GameObject* go, Vector2 screen) {
  Placement p = Resolve(go);
  if (!p.onCanvas) return false;
  return p.local.Contains(p.toScreen.Inverse().Apply(screen));
}

Canvas* UILayout::CanvasOf(const GameObject* go) {
  Canvas* found = nullptr;
  for (const GameObject* g = go; g; g = g->parent())
    if (Canvas* c = OwnCanvas(g)) found = c;
  return found;
}

RectTransform& UILayout::RectOf(GameObject* go) {
  if (!go->rect()) {
    RectTransform* rt = go->AddRect();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
  }
  return *go->rect();
}

void UILayout::SetSizeWithCurrentAnchors(GameObject* go, int axis, float size) {
  RectTransform& rt = RectOf(go);
  float parentSize = 0;
  if (go->parent()) {
    Rect pr = LocalRect(go->parent());
    parentSize = axis == 0 ? pr.width : pr.height;
  }
  float stretch = axis == 0 ? rt.anchorMax.x - rt.anchorMin.x : rt.anchorMax.y - rt.anchorMin.y;
  (axis == 0 ? rt.sizeDelta.x : rt.sizeDelta.y) = size - stretch * parentSize;
}

void UILayout::SetInsetAndSizeFromParentEdge(GameObject* go, int axis, float inset, float size) {
  RectTransform& rt = RectOf(go);
  // Left edge for x, top edge for y: anchors on that edge, position measured inwards.
  if (axis == 0) {
    rt.anchorMin.x = rt.anchorMax.x = 0;
    rt.sizeDelta.x = size;
    rt.anchoredPosition.x = inset + size * rt.pivot.x;
  } else {
    rt.anchorMin.y = rt.anchorMax.y = 1;
    rt.sizeDelta.y = size;
    rt.anchoredPosition.y = -(inset + size * (1 - rt.pivot.y));
  }
}

}  // namespace ib
