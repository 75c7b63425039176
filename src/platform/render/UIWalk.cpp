// The widget pass: graphics of every root canvas in draw order, and the
// overlay that draws them above the world.
#include "UIWalk.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ib::uiwalk {
namespace {

Rect Bounds(const UILayout::Placement& p) {
  const Affine2& m = p.toScreen;
  const Rect& r = p.local;
  Vector2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.xMax(), r.yMax()}),
                  m.Apply({r.x, r.yMax()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& v : c) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void Visit(GameObject* go, const UILayout::Placement& p, float alpha, bool blocks, bool clipped, Rect clip,
           std::vector<Item>& out) {
  // One look at each component: the groups first change what the graphics
  // get, so those wait in `out` until the groups are all seen; the mask
  // clips only what is below.
  const size_t first = out.size();
  const bool ownClipped = clipped;
  const Rect ownClip = clip;
  bool masked = false;
  go->ForEachComponent<Component>([&](Component* c) {
    if (CanvasGroup* g = ComponentAs<CanvasGroup>(c); g && g->enabled()) {
      if (g->ignoreParentGroups) {
        alpha = Mathf::Clamp01(g->alpha);
        blocks = g->blocksRaycasts;
      } else {
        alpha *= Mathf::Clamp01(g->alpha);
        blocks = blocks && g->blocksRaycasts;
      }
    }
    if (Graphic* g = ComponentAs<Graphic>(c); g && g->enabled()) out.push_back({g, {}, 0, true, false, {}});
    if (RectMask2D* m = ComponentAs<RectMask2D>(c); m && !masked && m->enabled()) {
      Rect r = Bounds(p);
      clip = clipped ? Intersect(clip, r) : r;
      clipped = masked = true;
    }
  });
  for (size_t i = first; i < out.size(); ++i) {
    Item& it = out[i];
    it.place = p;
    it.alpha = alpha;
    it.blocksRaycasts = blocks;
    it.clipped = ownClipped;
    it.clip = ownClip;
  }
  for (auto& ch : go->children())
    if (ch->activeInHierarchy()) Visit(ch.get(), UILayout::Child(p, ch.get()), alpha, blocks, clipped, clip, out);
}

}  // namespace

void Collect(std::vector<Item>& out) { Collect(out, Canvas::RootCanvases()); }

void Collect(std::vector<Item>& out, const std::vector<Canvas*>& roots) {
  out.clear();
  for (Canvas* c : roots) {
    if (!c->gameObject()->activeInHierarchy()) continue;
    UILayout::Placement p = UILayout::Resolve(c->gameObject());
    Visit(c->gameObject(), p, 1, true, false, {}, out);
  }
}

namespace {

// What rules a graphic out before its placement is needed.
bool MayHit(Graphic* g, bool blocks, bool clipped, const Rect& clip, Vector2 screen) {
  if (!g || !g->isActiveAndEnabled() || !g->raycastTarget || !blocks) return false;
  return !clipped || clip.Contains(screen);
}

bool HitsInside(Graphic* g, const UILayout::Placement& place, Vector2 screen) {
  Vector2 local = place.toScreen.Inverse().Apply(screen);
  if (!place.local.Contains(local)) return false;
  return g->HitTest(local, place.local);
}

bool HitsAt(Graphic* g, const UILayout::Placement& place, bool blocks, bool clipped, const Rect& clip, Vector2 screen) {
  return MayHit(g, blocks, clipped, clip, screen) && HitsInside(g, place, screen);
}

// A placement worked out when first asked for. Most widgets take no hits and
// hold no mask: neither they nor the objects between them and the canvas then
// need theirs, and nothing changes while the walk runs.
struct LazyPlacement {
  LazyPlacement(const LazyPlacement* up, const GameObject* object) : parent(up), go(object) {}
  LazyPlacement(const GameObject* object, const UILayout::Placement& p) : go(object), place(p) {}
  const UILayout::Placement& get() const {
    if (!place) place = UILayout::Child(parent->get(), go);
    return *place;
  }

  const LazyPlacement* parent = nullptr;
  const GameObject* go;
  mutable std::optional<UILayout::Placement> place;  // left unmade until asked for
};

// Visit backwards: the children last to first, then the object's own
// graphics last to first, which is Collect's list read from its end.
Graphic* TopHitBelow(GameObject* go, const LazyPlacement& p, bool blocks, bool clipped, Rect clip, Vector2 screen) {
  const bool ownClipped = clipped;
  const Rect ownClip = clip;
  bool masked = false;
  // One look at each component. The groups and the mask hold for the
  // children and for the object's own graphics, whichever comes first; a
  // component is at most one of the three (each derives from Component
  // alone). Graphics that could take a hit wait, a few in place: with more,
  // the components are read again.
  Graphic* few[4];
  size_t n = 0;
  go->ForEachComponent<Component>([&](Component* c) {
    if (Graphic* g = ComponentAs<Graphic>(c)) {
      if (g->enabled() && g->raycastTarget) {
        if (n < 4) few[n] = g;
        ++n;
      }
    } else if (CanvasGroup* g = ComponentAs<CanvasGroup>(c)) {
      if (g->enabled()) blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    } else if (RectMask2D* m = ComponentAs<RectMask2D>(c); m && !masked && m->enabled()) {
      Rect r = Bounds(p.get());
      clip = clipped ? Intersect(clip, r) : r;
      clipped = masked = true;
    }
  });
  const auto& kids = go->children();
  for (auto ch = kids.rbegin(); ch != kids.rend(); ++ch)
    if ((*ch)->activeInHierarchy())
      if (Graphic* hit = TopHitBelow(ch->get(), LazyPlacement(&p, ch->get()), blocks, clipped, clip, screen))
        return hit;
  // Then the own graphics, last to first (a destroyed one is not enabled).
  auto hits = [&](Graphic* g) {
    return MayHit(g, blocks, ownClipped, ownClip, screen) && HitsInside(g, p.get(), screen);
  };
  if (n <= 4) {
    for (size_t i = n; i-- > 0;)
      if (hits(few[i])) return few[i];
    return nullptr;
  }
  const auto& comps = go->components();
  for (auto c = comps.rbegin(); c != comps.rend(); ++c)
    if (Graphic* g = ComponentAs<Graphic>(c->get()); g && hits(g)) return g;
  return nullptr;
}

}  // namespace

bool Hits(const Item& it, Vector2 screen) {
  return HitsAt(it.graphic.get(), it.place, it.blocksRaycasts, it.clipped, it.clip, screen);
}

Graphic* TopHit(const std::vector<Canvas*>& roots, Vector2 screen) {
  for (auto c = roots.rbegin(); c != roots.rend(); ++c) {
    GameObject* go = (*c)->gameObject();
    if (!go->activeInHierarchy()) continue;
    const LazyPlacement root(go, UILayout::Resolve(go));
    if (Graphic* hit = TopHitBelow(go, root, true, false, {}, screen)) return hit;
  }
  return nullptr;
}

namespace {

// The blinking caret of the focused input field, after its last character.
void DrawCaret(const InputField& field, const Item& it, DrawList& list) {
  const Text* t = field.textComponent.get();
  if (!t || t != it.graphic.get()) return;
  if (std::fmod(Engine::Current()->unscaledTimeAsDouble(), 1.0) >= 0.5) return;
  Text::Layout lay = t->LayoutIn({it.place.local.width, it.place.local.height});
  float x = 0, top = lay.top;
  if (!lay.lines.empty()) {
    const Text::Line& last = lay.lines.back();
    x = last.x + last.width;
    top = lay.top + static_cast<float>(lay.lines.size() - 1) * lay.lineHeight;
  } else {
    int a = static_cast<int>(t->alignment);
    x = it.place.local.width * static_cast<float>(a % 3) * 0.5f;
    top = (it.place.local.height - lay.lineHeight) * static_cast<float>(a / 3) * 0.5f;
  }
  const Rect& r = it.place.local;
  Vector2 a = it.place.toScreen.Apply({r.x + x, r.yMax() - top});
  Vector2 b = it.place.toScreen.Apply({r.x + x, r.yMax() - top - lay.lineHeight});
  Color c = t->DrawColor(it.alpha);
  list.Quad({a.x, std::min(a.y, b.y), 2, std::fabs(a.y - b.y)}, c);
}

}  // namespace

void Draw(DrawList& list) {
  Canvas::ForceUpdateCanvases();
  std::vector<Item> items;
  Collect(items);
  const InputField* focused = nullptr;
  if (EventSystem* es = EventSystem::current())
    if (GameObject* sel = es->currentSelectedGameObject())
      if (InputField* f = sel->GetComponent<InputField>(); f && f->isFocused()) focused = f;
  for (const Item& it : items) {
    if (it.clipped) list.PushClip(it.clip);
    UIDrawContext ctx{it.place.toScreen, it.place.local, it.alpha, &list};
    it.graphic->Populate(ctx);
    if (focused) DrawCaret(*focused, it, list);
    if (it.clipped) list.PopClip();
  }
}

}  // namespace ib::uiwalk
