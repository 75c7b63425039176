#pragma once
// Grid snapping of level pieces: Align snaps an object's rectangle transform,
// AlignPolygon the points of its polygon collider and its position. Both snap
// once when the level starts; snapping again changes nothing.
#include "platform/Collider2D.h"
#include "platform/Engine.h"

namespace ib {

class Align : public Component {
 public:
  /// Grid step in local units; must be positive.
  float cell = 0.2f;
  /// What sizes keep beyond whole cells (and polygon points lose, half on each side).
  Vector2 offset{0.025f, 0.025f};

  /// The grid value nearest to `f`; halves go to the even neighbour, in
  /// 32-bit floats (0.3 / 0.2 is exactly 1.5 and snaps to 0.4).
  float align(float f) const;
  /// Snaps the anchored position and the size of the rectangle transform.
  virtual void SyncAttribs();
  void Start() override;
};

/// Snaps the points of its object's polygon collider to the grid, half an
/// offset inside the grid lines towards the origin, then its anchored position.
class AlignPolygon : public Align {
 public:
  Ref<PolygonCollider2D> polygon;

  void SyncAttribs() override;
  /// Snaps every point of every path of `polygon`.
  void ResetPolygonPosition();
};

}  // namespace ib
