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

 private:
  std::vector<Vector3> positions_;
  std::vector<RenderVertex> vscratch_;
  std::vector<int> iscratch_;
  mutable std::vector<Vector2> points_;  // BuildGeometry's working copies
  mutable std::vector<float> along_;
};

}  // namespace ib
