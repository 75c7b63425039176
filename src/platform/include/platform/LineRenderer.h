#pragma once
// Line strips: a polyline of positions drawn with a width and a colour that
// run from start to end values along its length, round joins (corner
// vertices) and round ends (cap vertices; 0 is a flat end).
#include <vector>

#include "platform/Renderer.h"

namespace ib {

enum class LineAlignment { View, TransformZ };

class LineRenderer : public Renderer {
 public:
  /// Positions are world coordinates when true, else local to the object
  /// (its transform applies). Widths are world units either way.
  bool useWorldSpace = true;
  float startWidth = 1, endWidth = 1;
  Color startColor = Color::white(), endColor = Color::white();
  /// Vertices in each interior join (0: a sharp mitred corner).
  int numCornerVertices = 0;
  /// Vertices in each rounded end (0: a flat end).
  int numCapVertices = 0;
  /// With the orthographic camera looking along z both draw the same strip.
  LineAlignment alignment = LineAlignment::View;
  /// Joins the last position back to the first.
  bool loop = false;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n);
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vector3>& points);
  const std::vector<Vector3>& GetPositions() const { return positions_; }
  void SetWidth(float start, float end) { startWidth = start, endWidth = end; }
  void SetColors(Color start, Color end) { startColor = start, endColor = end; }

  void Render(RenderSink& sink) override;
  Rect bounds() const override;
  ShaderKind defaultShader() const override { return ShaderKind::Line; }

  /// The strip's triangles in world space (what Render draws), for tests and tools.
  void BuildGeometry(std::vector<RenderVertex>& vertices, std::vector<int>& indices) const;
  /// Times the strip was laid out anew (its triangles built from its points), for tests.
  int tessellations() const { return tessellations_; }

 private:
  // Everything the strip's shape depends on but the transform.
  struct Shape {
    uint64_t positions = 0;
    float startWidth = 0, endWidth = 0;
    Color startColor, endColor;
    int corners = 0, caps = 0;
    bool loop = false, worldSpace = false;
    bool operator==(const Shape&) const = default;
  };
  Shape CurrentShape() const;
  void Tessellate(const Affine2& t, float z, std::vector<RenderVertex>& vs, std::vector<int>& is) const;

  std::vector<Vector3> positions_;
  uint64_t positionsVersion_ = 0;
  // The last frame's triangles, and what they were laid out from.
  std::vector<RenderVertex> vscratch_;
  std::vector<int> iscratch_;
  bool cached_ = false;
  Shape shape_;
  Affine2 at_;
  float z_ = 0;
  int tessellations_ = 0;
  mutable std::vector<Vector2> points_;  // Tessellate's working copies
  mutable std::vector<float> along_;
};

}  // namespace ib
