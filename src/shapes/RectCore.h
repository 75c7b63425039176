#pragma once
// Axis-aligned rectangles built in code: one rectangle mesh, and the
// two-layer rectangle shape that level walls, floors and platforms use.
#include <memory>
#include <vector>

#include "platform/Material.h"
#include "platform/Mesh.h"

namespace ib {

/// Builds a rectangle mesh of `rect` (local units) grown by `border` on
/// every side; rebuilt every frame so it follows changes at once.
class RectCore : public Component {
 public:
  Rect rect;
  float border = 0.5f;

  Ref<MeshRenderer> _meshRenderer;
  Ref<MeshFilter> _meshFilter;
  std::shared_ptr<Mesh> mesh;
  std::vector<Vector3> vertices;
  std::vector<int> indexes;
  std::vector<Vector2> uvs;

  /// Finds or adds the mesh holder and renderer, draws with `m` (shared), rebuilds.
  void SetMaterial(std::shared_ptr<Material> m);
  /// Rebuilds the rectangle and hands the mesh to the object's mesh holder.
  void Rebuild();
  void RebuildRingDataFull();
  void Update() override;
};

}  // namespace ib
