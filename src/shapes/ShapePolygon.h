#pragma once
// Free-form ground authored as a polygon collider: the collider stays the
// physical body and its outline becomes the visible layers, an outline per
// path ("bg", "bg1", ...) in the bg material and a fill of the first path
// ("fg") in the fg material.
#include <memory>
#include <optional>
#include <vector>

#include "platform/Collider2D.h"
#include "shapes/PolygonCore.h"

namespace ib {

class ShapePolygon : public Component {
 public:
  /// Re-centre the first path on its bounding box and size the rectangle transform to it.
  bool fitPolygon = true;
  std::shared_ptr<Material> bg;
  std::shared_ptr<Material> fg;
  /// Half the outline's width, local units.
  float border = 0.025f;
  Ref<PolygonCollider2D> polygon;
  /// The duplicate-point check is still pending.
  bool first = true;
  /// The first path as the previous fit saw it; none before the first fit.
  std::optional<std::vector<Vector2>> oldpoints;

  void Start() override;
  /// Builds the layers from the collider's paths. When repeated points had
  /// to be removed first it only removes them; the next call builds.
  void ApplyColliderToMesh(PolygonCollider2D* collider);
  /// True while some path of the collider repeats one of its own points.
  bool NeedDistict();
  /// Keeps the first occurrence of every point of each path, in order.
  void Distinct();
  /// Moves the first path's bounding box centre to the origin and sizes the
  /// rectangle transform to the box, unless the path is being edited.
  void FitPolygon();
  /// True when the first path has not changed since the last call (or on the first call).
  bool ColliderIsNotEdit();
  static std::vector<Vector3> ConvertVertex(const std::vector<Vector2>& points);
};

}  // namespace ib
