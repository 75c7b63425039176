#pragma once
// The base of everything drawn in the world, and the interface through which
// renderers hand their geometry to the render system.
//
// Draw order: sorting order, then the material's queue, then depth (world z;
// larger z is farther and draws first), then creation order. The order is
// stable from frame to frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Material.h"

namespace ib {

class Texture2D;

/// A vertex in world units.
struct RenderVertex {
  Vector3 position;
  Vector2 uv;
  Color color = Color::white();
};

/// One draw of a renderer: triangles (three indices each) with a material.
struct RenderPass {
  const RenderVertex* vertices = nullptr;
  int vertexCount = 0;
  const int* indices = nullptr;
  int indexCount = 0;
  const Material* material = nullptr;  // null: the flat default
  const Texture2D* texture = nullptr;  // overrides the material's main texture when set
  /// The part of uv space that the face and glass shaders treat as their 0..1 square.
  Rect uvRect{0, 0, 1, 1};
  /// Overlapping triangles of this pass blend once (translucent line strips stay even).
  bool blendOnce = false;
};

/// Receives renderer geometry during a render; implemented by the render system.
class RenderSink {
 public:
  virtual ~RenderSink() = default;
  virtual void Draw(const RenderPass& pass) = 0;
};

class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// The material drawn, shared by pointer with every other user.
  std::shared_ptr<Material> sharedMaterial;
  /// Further materials drawn over the first, in order; each draws the whole geometry again.
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  /// Higher draws later (on top).
  int sortingOrder = 0;

  /// This renderer's own material: on first use a copy of the shared one
  /// (or a new default) becomes the shared material of this renderer only.
  Material* material();
  /// The materials in draw order: sharedMaterial (or the default of defaultShader()), then sharedMaterials.
  std::vector<const Material*> materialsToDraw() const;
  /// The shader kind of the material used when none is set (and of a new material()).
  virtual ShaderKind defaultShader() const { return ShaderKind::VertexColor; }
  /// Monotonic number given at construction: the last key of the draw order.
  uint64_t creationIndex() const { return creationIndex_; }
  /// Depth used for ordering (world z, plus any offset of the renderer).
  virtual float sortDepth() const;
  /// World-space rectangle covered by the geometry (empty when nothing draws).
  virtual Rect bounds() const { return {}; }

  /// Hands this frame's geometry to the sink (world space).
  virtual void Render(RenderSink& sink) = 0;

  /// Calls `fn` for every renderer alive (in no particular order; templates
  /// and other engines' scenes included): the renderer list that the render
  /// system draws from instead of walking the scene. `fn` must not create or
  /// destroy renderers.
  static void ForEachLive(const std::function<void(Renderer*)>& fn);

 protected:
  /// transform()->position().z to the bit, without working out the rest of the position.
  float worldZ() const;

 private:
  uint64_t creationIndex_;
  size_t liveIndex_;
  std::shared_ptr<Material> ownMaterial_;  // the copy made by material(); not copied into clones
};

}  // namespace ib
