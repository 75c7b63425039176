/*
 * Holds triangle meshes, loads them from JSON and draws them. A MeshFilter on the same object
 * names the mesh; MeshRenderer moves its vertices to world space and issues one draw per material.
 * Mesh data can be edited freely, so Problem is the shared gate: Parse refuses a mesh that fails
 * it, and Render checks again before indexing any array.
 */
#include "platform/Mesh.h"

#include <algorithm>

#include "RenderFields.h"
#include "platform/ComponentRegistry.h"
#include "platform/FileReader.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {

void Mesh::Clear() {
  vertices.clear();
  triangles.clear();
  uv.clear();
  colors.clear();
}

// Measured in the mesh's own space. Starting from the first vertex avoids made-up extremes; a mesh
// without vertices gives default bounds.
Bounds Mesh::bounds() const {
  if (vertices.empty()) return {};
  Bounds b{vertices[0], vertices[0]};
  for (const Vector3& v : vertices) {
    b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
    b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
  }
  return b;
}

// Describes the first fault found, or returns an empty string when the mesh can be drawn. uv and
// colors may be empty or must match the vertices in number. With 4 vertices, an index of 4 is
// already outside.
std::string Mesh::Problem() const {
  if (triangles.size() % 3 != 0)
    return "triangle index count " + std::to_string(triangles.size()) + " is not a multiple of 3";
  for (size_t i = 0; i < triangles.size(); ++i)
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= vertices.size())
      return "triangle index " + std::to_string(triangles[i]) + " at " + std::to_string(i) + " is outside the " +
             std::to_string(vertices.size()) + " vertices";
  if (!uv.empty() && uv.size() != vertices.size())
    return std::to_string(uv.size()) + " uvs for " + std::to_string(vertices.size()) + " vertices";
  if (!colors.empty() && colors.size() != vertices.size())
    return std::to_string(colors.size()) + " colours for " + std::to_string(vertices.size()) + " vertices";
  return {};
}

std::shared_ptr<Mesh> Mesh::Parse(const std::string& text, const std::string& path, std::string& error) {
  return ReadJsonFile<Mesh>(text, path, "a mesh", error, [&](FileReader& r, const Json& j) -> std::shared_ptr<Mesh> {
    auto m = std::make_shared<Mesh>();
    // The whole path is the name until a "name" key overrides it.
    m->name = path;
    LoadContext ctx;
    ctx.file = path;
    for (auto& [key, v] : j.items()) {
      std::string err;
      bool ok = true;
      if (key == "vertices")
        ok = FieldTraits<std::vector<Vector3>>::Read(v, m->vertices, ctx, err);
      else if (key == "triangles")
        ok = FieldTraits<std::vector<int>>::Read(v, m->triangles, ctx, err);
      else if (key == "uv")
        ok = FieldTraits<std::vector<Vector2>>::Read(v, m->uv, ctx, err);
      else if (key == "colors")
        ok = FieldTraits<std::vector<Color>>::Read(v, m->colors, ctx, err);
      else if (key == "name")
        ok = FieldTraits<std::string>::Read(v, m->name, ctx, err);
      else
        err = "unknown key (expected vertices, triangles, uv, colors, name)", ok = false;
      if (!ok) return r.Fail("key '" + key + "'", err), nullptr;
    }
    // Checked after the loop, because keys come in any order and triangles may be read before the
    // vertices they point to.
    if (std::string p = m->Problem(); !p.empty()) return r.Fail("", p), nullptr;
    return m;
  });
}

// Gives the caller a mesh private to this filter, copying the shared one on first use so that
// edits do not reach its other users. If sharedMesh is reassigned later, the next call copies
// again and drops the filter's hold on the old copy, so don't keep the raw pointer across that.
Mesh* MeshFilter::mesh() {
  if (ownMesh_ && sharedMesh == ownMesh_) return ownMesh_.get();
  ownMesh_ = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
  sharedMesh = ownMesh_;
  return ownMesh_.get();
}

void MeshRenderer::Render(RenderSink& sink) {
  MeshFilter* f = GetComponent<MeshFilter>();
  const Mesh* m = f ? f->sharedMesh.get() : nullptr;
  if (!m || m->triangles.empty()) return;
  if (std::string p = m->Problem(); !p.empty()) {
    // Logged once per faulty mesh rather than on each call. Drawing a good mesh clears the memory,
    // so a fault that returns is reported again.
    if (reported_ != m) Log::Error("mesh renderer '", gameObject()->Path(), "': mesh '", m->name, "' not drawn: ", p);
    reported_ = m;
    return;
  }
  reported_ = nullptr;
  Affine2 t = transform()->localToWorld();
  float z = transform()->position().z;
  scratch_.resize(m->vertices.size());
  for (size_t i = 0; i < m->vertices.size(); ++i) {
    Vector2 w = t.Apply(m->vertices[i]);
    // Depth is the object's z plus the vertex's own; the 2D transform does not scale it.
    scratch_[i].position = {w.x, w.y, z + m->vertices[i].z};
    // Problem has established that a non-empty uv or colors array has an entry for each vertex, so
    // indexing by i holds here.
    scratch_[i].uv = m->uv.empty() ? Vector2{} : m->uv[i];
    scratch_[i].color = m->colors.empty() ? Color::white() : m->colors[i];
  }
  RenderPass pass;
  // The pass borrows its arrays: vertices from scratch_, which the next Render overwrites, and
  // indices straight from the mesh.
  pass.vertices = scratch_.data();
  pass.vertexCount = static_cast<int>(scratch_.size());
  pass.indices = m->triangles.data();
  pass.indexCount = static_cast<int>(m->triangles.size());
  for (const Material* mat : materialsToDraw()) {
    pass.material = mat;
    sink.Draw(pass);
  }
}

// World-space box over all vertices, including those no triangle uses. It does not consult
// Problem, so a mesh that Render refuses still has bounds.
Rect MeshRenderer::bounds() const {
  MeshFilter* f = GetComponent<MeshFilter>();
  if (!f || !f->sharedMesh || f->sharedMesh->vertices.empty()) return {};
  Affine2 t = transform()->localToWorld();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Vector3& v : f->sharedMesh->vertices) {
    Vector2 w = t.Apply(v);
    x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

static RegisterComponent<MeshFilter> kFilterReg("MeshFilter", [](auto& f) {
  f.Field("sharedMesh", &MeshFilter::sharedMesh);
  // A second key for the same field, so data may say either "mesh" or "sharedMesh".
  f.Field("mesh", &MeshFilter::sharedMesh);
});
static RegisterComponent<MeshRenderer> kMeshRendererReg("MeshRenderer", [](auto& f) { render::RendererFields(f); });

static const bool kMeshLoader = (RegisterFileLoader<Mesh>({".mesh"}, "mesh"), true);

}  // namespace ib
