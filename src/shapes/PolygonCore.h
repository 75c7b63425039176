#pragma once
// Free-form polygons: a triangulated fill, or an outline of one line
// segment per edge, each segment a child with a line strip.
#include <memory>
#include <vector>

#include "platform/LineRenderer.h"
#include "platform/Material.h"
#include "platform/Mesh.h"

namespace ib {

/// Draws one polygon of its object, as a fill (SetMesh) or as an outline
/// (SetLine). Keeps a mesh holder and a mesh renderer on its object.
class PolygonCore : public Component {
 public:
  Ref<MeshFilter> meshFilter;
  Ref<MeshRenderer> meshRenderer;
  /// The material last given to SetRenderer; the outline segments draw with it too.
  std::shared_ptr<Material> material;

  void Awake() override;
  /// A new mesh "Polygon" of `newVertices` (local units, in order) filled by
  /// triangulation. A polygon that crosses itself or has no area is logged
  /// and drawn without fill.
  void SetMesh(const std::vector<Vector3>& newVertices);
  /// Draws with `m` (shared) from now on.
  void SetRenderer(std::shared_ptr<Material> m);
  /// Makes one child per vertex, each a black line strip of width 2 * border
  /// from its vertex to the next (the last back to the first). Surplus
  /// children are removed at once, last first.
  void SetLine(const std::vector<Vector3>& newVertices, float border);

 private:
  void EnsureParts();
};

}  // namespace ib
