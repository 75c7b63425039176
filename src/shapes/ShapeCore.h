#pragma once
// One flat band along a circle (an arc, a ring, a pie or a regular polygon)
// built from a few authored numbers, and the two-layer shape that outlines it.
#include <memory>
#include <vector>

#include "platform/Material.h"
#include "platform/Mesh.h"

namespace ib {

/// Builds the band mesh of its object from begin/end/depth/radius/width/border
/// (angles in whole degrees, 0 up and growing clockwise; lengths in local units).
class ShapeCore : public Component {
 public:
  int begin = 0;
  int end = 360;
  /// Angle of one straight segment; must be positive (below 180 with a border).
  int depth = 70;
  float radius = 3;
  /// Radial width; clamped into 0..radius on every rebuild and kept so.
  float width = 2.5f;
  float border = 0.5f;

  Ref<MeshRenderer> _meshRenderer;
  Ref<MeshFilter> _meshFilter;
  /// Made on the first rebuild and rewritten in place afterwards.
  std::shared_ptr<Mesh> mesh;
  float Deg2Rad = 0;
  std::vector<Vector3> vertices;
  std::vector<int> indexes;
  std::vector<Vector2> uvs;

  /// Finds or adds the mesh holder and renderer, draws with `m` (shared), rebuilds.
  void SetMaterial(std::shared_ptr<Material> m);
  /// Rebuilds the band and hands the mesh to the object's mesh holder.
  void Rebuild();
  /// Rewrites the buffers and the mesh from the fields. Numbers that make no
  /// band are logged and leave the previous mesh in place.
  void RebuildRingDataFull();
  /// The point at radius `r` and `angle` degrees.
  Vector3 GetPos(float r, float angle) const;
};

/// The placed shape: a "bg" band grown by `border` under an "fg" band, so the
/// fill shows with an outline. The defaults are a filled square with its
/// corners 3 from the centre and a 0.1 outline.
class Shape : public Component {
 public:
  int begin = 45;
  int end = 405;
  int depth = 90;
  float radius = 3;
  /// A width at or above the radius gives a filled shape.
  float width = 10;
  float border = 0.1f;
  /// Uniform scale of the bg layer's object.
  float bgScale = 1;
  std::shared_ptr<Material> bg;
  std::shared_ptr<Material> fg;
  Ref<ShapeCore> m_bg;
  Ref<ShapeCore> m_fg;

  void Start() override;
  /// Finds or creates the two layers, copies the numbers down and builds both.
  void SyncAttribs();
};

}  // namespace ib
