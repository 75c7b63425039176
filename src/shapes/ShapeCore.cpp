/*
 * Builds circle bands and stacks two of them into an outlined shape. Shape::SyncAttribs finds or
 * creates both layers, copies its numbers into them and then has each build its mesh. A ShapeCore
 * does not rebuild on its own, so Rebuild has to be called after a field changes. Both layers
 * share the same angles and radius; the bg layer alone gets the border.
 */
#include "shapes/ShapeCore.h"

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "shapes/LayerUtil.h"
#include "shapes/ShapeGeometry.h"

namespace ib {

using shapes_detail::FindOrAdd;
using shapes_detail::FindOrCreateLayer;

void ShapeCore::SetMaterial(std::shared_ptr<Material> m) {
  _meshFilter = FindOrAdd<MeshFilter>(gameObject());
  _meshRenderer = FindOrAdd<MeshRenderer>(gameObject());
  _meshRenderer->sharedMaterial = std::move(m);
  Rebuild();
}

void ShapeCore::Rebuild() {
  if (!mesh) mesh = std::make_shared<Mesh>();
  RebuildRingDataFull();
  _meshFilter = FindOrAdd<MeshFilter>(gameObject());
  _meshFilter->sharedMesh = mesh;
}

void ShapeCore::RebuildRingDataFull() {
  if (!mesh) mesh = std::make_shared<Mesh>();
  Deg2Rad = ShapeGeometry::kDeg2Rad;
  ShapeGeometry::Band band{begin, end, depth, radius, width, border};
  std::string error;
  // A refused band leaves the buffers alone, and returning ahead of Clear keeps the last good
  // mesh; before any success that mesh is empty.
  if (!ShapeGeometry::BuildBand(band, vertices, indexes, uvs, &error)) {
    Log::Error("ShapeCore on '", gameObject()->Path(), "': ", error, "; the shape keeps its previous mesh");
    return;
  }
  // BuildBand clamps the width, so 10 with radius 3 is stored as 3; raising the radius later does
  // not bring the 10 back.
  width = band.width;
  mesh->Clear();
  mesh->vertices = vertices;
  mesh->triangles = indexes;
  mesh->uv = uvs;
}

Vector3 ShapeCore::GetPos(float r, float angle) const { return ShapeGeometry::GetPos(r, angle); }

void Shape::Start() { SyncAttribs(); }

void Shape::SyncAttribs() {
  m_bg = FindOrCreateLayer<ShapeCore>(gameObject(), "bg");
  m_fg = FindOrCreateLayer<ShapeCore>(gameObject(), "fg");
  Transform* bt = m_bg->transform();
  Transform* ft = m_fg->transform();
  bt->localPosition = Vector3{};
  ft->localPosition = Vector3{};
  bt->localScale = Vector3{bgScale, bgScale, 0};
  ft->localScale = Vector3{1, 1, 1};
  for (ShapeCore* layer : {m_bg.get(), m_fg.get()}) {
    layer->begin = begin;
    layer->end = end;
    layer->depth = depth;
    layer->radius = radius;
    layer->width = width;
  }
  // With the default numbers the bg corners move out by 0.1 / sin 45 = 0.141 to 3.141, which puts
  // each side 0.1 beyond the fg side.
  m_bg->border = border;
  m_fg->border = 0;
  // SetMaterial rebuilds at once, so it must follow the copied numbers.
  m_bg->SetMaterial(bg);
  m_fg->SetMaterial(fg);
  m_fg->Rebuild();
  m_bg->Rebuild();
}

static RegisterComponent<ShapeCore> kShapeCoreReg("ShapeCore", [](auto& f) {
  f.Field("begin", &ShapeCore::begin)
      .Field("end", &ShapeCore::end)
      .Field("depth", &ShapeCore::depth)
      .Field("radius", &ShapeCore::radius)
      .Field("width", &ShapeCore::width)
      .Field("border", &ShapeCore::border);
});

static RegisterComponent<Shape> kShapeReg("Shape", [](auto& f) {
  f.Field("begin", &Shape::begin)
      .Field("end", &Shape::end)
      .Field("depth", &Shape::depth)
      .Field("radius", &Shape::radius)
      .Field("width", &Shape::width)
      .Field("border", &Shape::border)
      .Field("bgScale", &Shape::bgScale)
      .Field("bg", &Shape::bg)
      .Field("fg", &Shape::fg);
});

}  // namespace ib
