/*
 * Turns one rectangle into two layers, bg and fg, and gives the fill the level's colour. Start
 * builds the layers through SyncAttribs and then tints; _isInit is set only after that, so
 * OnEnable repeats the tint on later enables but does nothing before Start has finished.
 */
#include "shapes/ShapeRect.h"

#include "platform/Collider2D.h"
#include "platform/ComponentRegistry.h"
#include "shapes/LayerUtil.h"
#include "shapes/ShapeLevelHost.h"

namespace ib {

using shapes_detail::FindOrCreateLayer;

void ShapeRect::Start() {
  SyncAttribs();
  const ShapeLevelHost* host = ShapeLevelHost::Current();
  // Leaving here keeps _isInit false, so OnEnable does not tint in a test scene either.
  if (host && host->testscene && host->testscene()) return;
  TintFill();
  _isInit = true;
}

void ShapeRect::OnEnable() {
  if (_isInit) TintFill();
}

void ShapeRect::TintFill() {
  if (!fg || fg->name.find("shapefg1") == std::string::npos) return;
  // Outside a running level (no controller, or none of its background) shapes keep their colour.
  const ShapeLevelHost* host = ShapeLevelHost::Current();
  if (!host || !host->GetRectColor) return;
  std::optional<Color> shapeColor = host->GetRectColor();
  if (!shapeColor) return;
  // The colour goes into the shared material and so shows on whatever else uses it; the write is
  // skipped when the colour is already right.
  if (fg->GetColor("_Color") != *shapeColor) fg->SetColor("_Color", *shapeColor);
}

void ShapeRect::SyncAttribs() {
  if (fitBoxCollider && gameObject()->rect()) {
    const Vector2 size = shapes_detail::RectSize(gameObject());
    if (auto* box = GetComponent<BoxCollider2D>()) {
      box->SetOffset(size / 2);
      box->SetSize(size);
    }
    // A 4 x 2 transform with border 0.025 gives (0.025, 0.025, 3.95, 1.95); bg adds the border
    // back and covers 0 to 4 by 0 to 2.
    rect = Rect{border, border, size.x - 2 * border, size.y - 2 * border};
  }
  m_bg = FindOrCreateLayer<RectCore>(gameObject(), "bg");
  m_fg = FindOrCreateLayer<RectCore>(gameObject(), "fg");
  for (RectCore* layer : {m_bg.get(), m_fg.get()}) {
    Transform* t = layer->transform();
    t->localPosition = Vector3{};
    t->localScale = Vector3{1, 1, 1};
    t->localEulerAngles = Vector3{};
    layer->rect = rect;
  }
  m_bg->border = border;
  m_fg->border = 0;
  m_bg->SetMaterial(bg);
  m_fg->SetMaterial(fg);
  m_fg->Rebuild();
  m_bg->Rebuild();
}

static RegisterComponent<ShapeRect> kShapeRectReg("ShapeRect", [](auto& f) {
  f.Field("fitBoxCollider", &ShapeRect::fitBoxCollider)
      .Field("rect", &ShapeRect::rect)
      .Field("border", &ShapeRect::border)
      .Field("bg", &ShapeRect::bg)
      .Field("fg", &ShapeRect::fg);
});

}  // namespace ib
