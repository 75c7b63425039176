#pragma once
// Meshes built in code (shapes, props) and the two components that draw one.
#include <memory>
#include <string>
#include <vector>

#include "platform/Renderer.h"

namespace ib {

/// Axis-aligned box, as mesh bounds report it.
struct Bounds {
  Vector3 min, max;
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
};

/// Triangles in an object's local space. `uv` and `colors`, when not empty,
/// have one entry a vertex (missing colours are white, missing uvs (0, 0)).
/// Loaded from "*.mesh" JSON: {"vertices": [[x, y, z]...], "triangles": [..], "uv": [[u, v]..], "colors": [..]}.
class Mesh {
 public:
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  std::vector<Vector2> uv;
  std::vector<Color> colors;

  void Clear();
  Bounds bounds() const;
  /// Empty when the mesh can be drawn, else what is wrong with it (index out of range, ...).
  std::string Problem() const;
  static std::shared_ptr<Mesh> Parse(const std::string& text, const std::string& path, std::string& error);
};

/// Holds the mesh that the object's MeshRenderer draws.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  /// This object's own mesh: on first use a copy of the shared one (or a new
  /// empty mesh) becomes the shared mesh of this filter only; edit it freely.
  Mesh* mesh();

 private:
  std::shared_ptr<Mesh> ownMesh_;  // not copied into clones
};

/// Draws the MeshFilter's mesh of the same object with its materials.
class MeshRenderer : public Renderer {
 public:
  void Render(RenderSink& sink) override;
  Rect bounds() const override;

 private:
  std::vector<RenderVertex> scratch_;
  const Mesh* reported_ = nullptr;  // the broken mesh already logged
};

}  // namespace ib
