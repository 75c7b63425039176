#pragma once
// Text drawn in the world (numbers on ice panes and the like), in DejaVu
// Sans. One font pixel is characterSize / 10 world units, so a line of font
// size 32 at character size 0.1 stands about 0.32 units tall.
#include <string>

#include "platform/Render.h"
#include "platform/Renderer.h"

namespace ib {

enum class TextAlignment { Left, Center, Right };

class TextMesh : public Renderer {
 public:
  std::string text;
  float characterSize = 1;
  /// Pixels of the glyphs as rasterised; 0 means 13.
  int fontSize = 0;
  Color color = Color::white();
  /// Which point of the text block sits at the object's origin.
  TextAnchor anchor = TextAnchor::UpperLeft;
  /// How lines line up within the block.
  TextAlignment alignment = TextAlignment::Left;
  float lineSpacing = 1;
  /// Added to the object's z for draw order (negative: nearer, drawn later).
  float offsetZ = 0;

  void Render(RenderSink& sink) override;
  Rect bounds() const override;
  float sortDepth() const override;
  ShaderKind defaultShader() const override { return ShaderKind::Text; }
};

}  // namespace ib
