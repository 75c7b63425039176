/*
 * Draws a polygon collider as outline layers, one per path, and a fill for the first path. Start
 * hands the collider to ApplyColliderToMesh, which either removes repeated points or builds the
 * layers, not both in one call. The first flag stays set until a pass finds no repeats, and Start
 * reads it to tell whether a second call is needed. Optional fitting can recentre the first path
 * before the layers read it.
 */
#include "shapes/ShapePolygon.h"

#include <algorithm>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "shapes/LayerUtil.h"

namespace ib {

using shapes_detail::FindOrCreateLayer;

namespace {
// Compares each point with all earlier ones, not just its neighbour, so A B C A counts as a repeat
// too.
bool HasRepeat(const std::vector<Vector2>& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (std::find(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i), path[i]) !=
        path.begin() + static_cast<std::ptrdiff_t>(i))
      return true;
  return false;
}

PolygonCore* Layer(GameObject* parent, const std::string& name) {
  bool existed = false;
  // Noted before the child can be created below: only a new layer is put at the origin, an
  // existing one keeps its position.
  for (auto& c : parent->children()) existed |= c->name == name;
  PolygonCore* core = FindOrCreateLayer<PolygonCore>(parent, name);
  if (!existed) core->transform()->localPosition = Vector3{};
  return core;
}
}  // namespace

void ShapePolygon::Start() {
  polygon = GetComponent<PolygonCollider2D>();
  if (!polygon) {
    Log::Warning("ShapePolygon on '", gameObject()->Path(), "': no PolygonCollider2D on the object; nothing is drawn");
    return;
  }
  ApplyColliderToMesh(polygon);
  // Still pending means repeated points were just removed and nothing was built. A
  // running level makes no later call, so build now rather than show no ground.
  if (first) {
    Log::Warning("ShapePolygon on '", gameObject()->Path(), "': repeated collider points removed");
    ApplyColliderToMesh(polygon);
  }
}

void ShapePolygon::ApplyColliderToMesh(PolygonCollider2D* collider) {
  if (!collider) return;
  polygon = collider;
  if (NeedDistict()) {
    Distinct();
    return;
  }
  if (fitPolygon) FitPolygon();
  for (int p = 0; p < collider->pathCount(); ++p) {
    const std::vector<Vector3> points = ConvertVertex(collider->GetPath(p));
    PolygonCore* outline = Layer(gameObject(), p == 0 ? std::string("bg") : "bg" + std::to_string(p));
    outline->SetRenderer(bg);
    outline->SetLine(points, border);
    if (p == 0) {
      PolygonCore* fill = Layer(gameObject(), "fg");
      fill->SetRenderer(fg);
      fill->SetMesh(points);
    }
  }
}

bool ShapePolygon::NeedDistict() {
  if (!first || !polygon) return false;
  // Only repeats within one path count: those are what Distinct can remove. Two
  // paths may share a corner, and counting that would hold the layers back for ever.
  for (const auto& path : polygon->paths())
    if (HasRepeat(path)) return true;
  // From here on repeats are no longer looked for, so points edited in later are drawn as they
  // are.
  first = false;
  return false;
}

// Keeps the first occurrence and the order within each path: A B B C A becomes A B C.
void ShapePolygon::Distinct() {
  if (!polygon) return;
  for (int p = 0; p < polygon->pathCount(); ++p) {
    std::vector<Vector2> kept;
    for (const Vector2& v : polygon->GetPath(p))
      if (std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(v);
    polygon->SetPath(p, std::move(kept));
  }
}

void ShapePolygon::FitPolygon() {
  if (!polygon || polygon->pathCount() == 0 || polygon->GetPath(0).empty()) return;
  std::vector<Vector2> points = polygon->GetPath(0);
  size_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (size_t i = 0; i < points.size(); ++i) {  // ties go to the last point
    if (points[i].x <= points[minX].x) minX = i;
    if (points[i].x >= points[maxX].x) maxX = i;
    if (points[i].y <= points[minY].y) minY = i;
    if (points[i].y >= points[maxY].y) maxY = i;
  }
  const float lowX = points[minX].x, highX = points[maxX].x, lowY = points[minY].y, highY = points[maxY].y;
  // Corners spanning x 2 to 6 and y 0 to 2 have their centre at 4, 1; they move to -2 to 2 and -1
  // to 1, and the rectangle becomes 4 by 2.
  const Vector2 centre{(lowX + highX) / 2, (lowY + highY) / 2};
  if (ColliderIsNotEdit()) {
    if (!(centre == Vector2{0, 0}))
      for (Vector2& v : points) v -= centre;
    shapes_detail::SetRectSize(gameObject(), Vector2{highX - lowX, highY - lowY});
  }
  polygon->SetPath(0, std::move(points));
}

// True on the first call or when path 0 equals the points seen last time; each call then remembers
// the current points. After a shift the remembered points are the unshifted ones, so the next call
// reports a change and, with no further edit, the one after that a match.
bool ShapePolygon::ColliderIsNotEdit() {
  std::vector<Vector2> current = polygon && polygon->pathCount() > 0 ? polygon->GetPath(0) : std::vector<Vector2>{};
  const bool same = !oldpoints || *oldpoints == current;
  oldpoints = std::move(current);
  return same;
}

std::vector<Vector3> ShapePolygon::ConvertVertex(const std::vector<Vector2>& points) {
  return std::vector<Vector3>(points.begin(), points.end());
}

static RegisterComponent<ShapePolygon> kShapePolygonReg("ShapePolygon", [](auto& f) {
  f.Field("fitPolygon", &ShapePolygon::fitPolygon)
      .Field("bg", &ShapePolygon::bg)
      .Field("fg", &ShapePolygon::fg)
      .Field("border", &ShapePolygon::border);
});

}  // namespace ib
