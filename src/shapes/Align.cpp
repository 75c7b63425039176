/*
 * Rounds positions, sizes and collider points to multiples of cell. Both components start through
 * Align::Start, whose virtual SyncAttribs call picks the rectangle or the polygon variant. The
 * rectangle variant first brings the transform to a 0, 0 pivot and then snaps; the polygon variant
 * rewrites the collider paths before it places the object.
 */
#include "shapes/Align.h"

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "shapes/LayerUtil.h"

namespace ib {

float Align::align(float f) const {
  // Written as a negated test so that a NaN cell is refused along with zero and negative ones.
  if (!(cell > 0)) {
    Log::Error("Align on '", gameObject() ? gameObject()->Path() : std::string("?"), "': cell ", cell,
               " is not a positive grid step; the value stays unsnapped");
    return f;
  }
  float q = Mathf::Round(f / cell);
  return q * cell;
}

void Align::Start() { SyncAttribs(); }

void Align::SyncAttribs() {
  RectTransform* rt = gameObject()->rect();
  if (!rt) return;
  // A pivot other than 0, 0 drops the authored position and size. With the default numbers the 1
  // by 1 rectangle then snaps to 1.025: 0.975 / 0.2 = 4.875 rounds to 5 cells, plus the offset.
  if (!(rt->pivot == Vector2{0, 0})) {
    rt->pivot = Vector2{0, 0};
    rt->anchoredPosition = Vector2{0, 0};
    rt->anchorMin = Vector2{0, 0};
    rt->anchorMax = Vector2{0, 0};
    shapes_detail::SetRectSize(gameObject(), Vector2{1, 1});
  }
  rt->anchoredPosition = Vector2{align(rt->anchoredPosition.x), align(rt->anchoredPosition.y)};
  Vector2 size = shapes_detail::RectSize(gameObject());
  shapes_detail::SetRectSize(gameObject(),
                             Vector2{align(size.x - offset.x) + offset.x, align(size.y - offset.y) + offset.y});
}

void AlignPolygon::SyncAttribs() {
  polygon = GetComponent<PolygonCollider2D>();
  ResetPolygonPosition();
  if (RectTransform* rt = gameObject()->rect()) {
    rt->anchoredPosition = Vector2{align(rt->anchoredPosition.x), align(rt->anchoredPosition.y)} + offset / 2;
    rt->pivot = Vector2{0.5f, 0.5f};
  }
}

void AlignPolygon::ResetPolygonPosition() {
  if (!polygon) {
    Log::Warning("AlignPolygon on '", gameObject()->Path(), "': no PolygonCollider2D to snap");
    return;
  }
  const Vector2 half = offset / 2;
  for (int p = 0; p < polygon->pathCount(); ++p) {
    std::vector<Vector2> points = polygon->GetPath(p);
    for (Vector2& v : points) v = Vector2{align(v.x), align(v.y)};
    // Each step sees the value the one before left, so a point on a grid line at 0 stays there.
    for (Vector2& v : points) {
      // With the default half offset of 0.0125, 0.4 becomes 0.3875 and -0.4 becomes -0.3875; an
      // else between the tests would leave 0 at -0.0125.
      if (v.x >= 0) v.x -= half.x;
      if (v.x < 0) v.x += half.x;
      if (v.y >= 0) v.y -= half.y;
      if (v.y < 0) v.y += half.y;
    }
    polygon->SetPath(p, std::move(points));
  }
}

static RegisterComponent<Align> kAlignReg("Align", [](auto& f) {
  f.Field("cell", &Align::cell).Field("offset", &Align::offset);
});

static RegisterComponent<AlignPolygon> kAlignPolygonReg("AlignPolygon",
                                                        [](ComponentFields<AlignPolygon>& f) { f.Inherit<Align>(); });

}  // namespace ib
