/*
 * Keeps one mesh object and rewrites it from rect and border on every Update, so a changed field
 * shows without an explicit call. SetMaterial adds the renderer; Rebuild finds or adds the mesh
 * holder itself.
 */
#include "shapes/RectCore.h"

#include "platform/ComponentRegistry.h"
#include "shapes/LayerUtil.h"
#include "shapes/ShapeGeometry.h"

namespace ib {

using shapes_detail::FindOrAdd;

void RectCore::SetMaterial(std::shared_ptr<Material> m) {
  _meshFilter = FindOrAdd<MeshFilter>(gameObject());
  _meshRenderer = FindOrAdd<MeshRenderer>(gameObject());
  _meshRenderer->sharedMaterial = std::move(m);
  Rebuild();
}

void RectCore::Rebuild() {
  if (!mesh) mesh = std::make_shared<Mesh>();
  RebuildRingDataFull();
  _meshFilter = FindOrAdd<MeshFilter>(gameObject());
  _meshFilter->sharedMesh = mesh;
}

void RectCore::RebuildRingDataFull() {
  if (!mesh) mesh = std::make_shared<Mesh>();
  mesh->Clear();
  // A rect at 0, 0 of 2 by 1 with border 0.5 spans -0.5, -0.5 to 2.5, 1.5.
  ShapeGeometry::BuildRect(rect, border, vertices, indexes, uvs);
  mesh->vertices = vertices;
  mesh->triangles = indexes;
  mesh->uv = uvs;
}

void RectCore::Update() { Rebuild(); }

static RegisterComponent<RectCore> kRectCoreReg("RectCore", [](auto& f) {
  f.Field("rect", &RectCore::rect).Field("border", &RectCore::border);
});

}  // namespace ib
