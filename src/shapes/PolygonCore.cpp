/*
 * Turns a list of corners into a filled mesh or a ring of line children. SetMesh and SetRenderer
 * fetch or add the mesh parts themselves, so they work before Awake. The outline keeps one child
 * per corner, matched by index, and reuses children between calls. SetRenderer stores the material
 * that SetLine reads, so it has to come first for the lines to get it.
 */
#include "shapes/PolygonCore.h"

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "shapes/LayerUtil.h"
#include "shapes/Triangulator.h"

namespace ib {

using shapes_detail::FindOrAdd;

void PolygonCore::EnsureParts() {
  meshFilter = FindOrAdd<MeshFilter>(gameObject());
  meshRenderer = FindOrAdd<MeshRenderer>(gameObject());
}

void PolygonCore::Awake() { EnsureParts(); }

void PolygonCore::SetMesh(const std::vector<Vector3>& newVertices) {
  EnsureParts();
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Polygon";
  mesh->vertices = newVertices;
  std::string problem;
  mesh->triangles = Triangulator::Triangulate(newVertices, &problem);
  if (!problem.empty() && !newVertices.empty())
    Log::Warning("PolygonCore on '", gameObject()->Path(), "': ", problem, " (", newVertices.size(),
                 " corners); the polygon is drawn without fill");
  // Assigned even when triangulation gave nothing, so the old fill does not outlive its corners.
  meshFilter->sharedMesh = std::move(mesh);
}

void PolygonCore::SetRenderer(std::shared_ptr<Material> m) {
  material = std::move(m);
  EnsureParts();
  meshRenderer->sharedMaterial = material;
}

void PolygonCore::SetLine(const std::vector<Vector3>& newVertices, float border) {
  const int count = static_cast<int>(newVertices.size());
  GameObject* go = gameObject();
  // Counts every child of the object, so children added for other purposes would be removed or
  // turned into edges.
  while (static_cast<int>(go->children().size()) > count) {
    size_t before = go->children().size();
    DestroyImmediate(go->children().back().get());
    if (go->children().size() == before) break;  // already on its way out (called from its own teardown)
  }
  while (static_cast<int>(go->children().size()) < count) {
    GameObject* child = GameObject::Create("", go);
    Transform* t = child->transform();
    t->localPosition = Vector3{};
    t->localEulerAngles = Vector3{};
    t->localScale = Vector3{1, 1, 1};
    child->AddComponent<LineRenderer>();
  }
  for (int k = 0; k < count; ++k) {
    auto* line = FindOrAdd<LineRenderer>(go->children()[k].get());
    // Corners are in the parent's local units; they fit the child's space because new children get
    // an identity transform.
    line->useWorldSpace = false;
    line->numCornerVertices = 2;
    line->numCapVertices = 4;
    // The last edge closes the ring: three corners give 0-1, 1-2 and 2-0.
    line->SetPositions({newVertices[k], newVertices[k + 1 < count ? k + 1 : 0]});
    line->sharedMaterial = material;
    line->SetColors(Color::black(), Color::black());
    line->SetWidth(2 * border, 2 * border);
  }
}

static RegisterComponent<PolygonCore> kPolygonCoreReg("PolygonCore",
                                                      [](auto& f) { f.Field("material", &PolygonCore::material); });

}  // namespace ib
