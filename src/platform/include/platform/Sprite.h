#pragma once
// Textures, sprites (a rectangle of a texture with a pivot and a scale) and
// the renderer that draws a sprite in the world.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ImageIO.h"
#include "platform/Renderer.h"

namespace ib {

/// An RGBA picture that sprites, materials and widgets draw from. Shared by
/// pointer; editing its pixels changes every user.
class Texture2D {
 public:
  enum class Filter { Point, Bilinear };

  Texture2D() = default;
  Texture2D(int width, int height, Color fill = Color::clear());
  explicit Texture2D(PixelImage image);
  /// Decodes PNG bytes into a texture; null (logged with `nameForErrors`) when they are no image.
  static std::shared_ptr<Texture2D> FromPng(std::string_view bytes, const std::string& nameForErrors = "");

  std::string name;
  Filter filter = Filter::Bilinear;

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const PixelImage& image() const { return image_; }
  /// Pixel access from the bottom-left, as uv coordinates run.
  Color GetPixel(int x, int y) const { return image_.GetPixel(x, y); }
  void SetPixel(int x, int y, Color c);
  void SetImage(PixelImage image);
  /// Replaces the pixels with decoded PNG bytes; false (and unchanged) when they do not decode.
  bool LoadImage(std::string_view pngBytes);
  /// Counts edits; the renderer refreshes its copy when this changes.
  uint64_t version() const { return version_; }

  /// Premultiplied copy of the pixels that the rasteriser samples (row 0 = top).
  const std::vector<uint32_t>& premultiplied() const;

 private:
  PixelImage image_;
  uint64_t version_ = 1;
  mutable uint64_t premulVersion_ = 0;
  mutable std::vector<uint32_t> premul_;
};

/// A rectangle of a texture drawn as a quad: `rect` in texture pixels from
/// the texture's bottom-left, `pivot` as a fraction of the rectangle (the
/// object's origin), `pixelsPerUnit` texture pixels per world unit.
/// Loaded from "name.png"; an optional "name.png.json" side file sets
/// {"rect": [x, y, w, h], "pivot": [px, py], "pixelsPerUnit": 100,
/// "border": [left, bottom, right, top]}.
class Sprite {
 public:
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100);
  /// A sprite over the whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100);

  std::string name;
  std::shared_ptr<Texture2D> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  /// Edges in texture pixels that a sliced image keeps unstretched (corners
  /// stay whole, edges stretch one way, the middle both).
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

  bool hasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
  /// Size in world units.
  Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
  /// The quad in the object's local space (the pivot at the origin).
  Rect localRect() const;
  /// The rectangle in uv space (0..1 over the texture, v up).
  Rect uvRect() const;
};

/// Draws a sprite on the object: tinted by `color`, mirrored by flipX/flipY,
/// stretched to `size` (world units) when that is not zero.
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  bool flipX = false, flipY = false;
  Vector2 size;  // (0, 0): the sprite's own size

  void Render(RenderSink& sink) override;
  Rect bounds() const override;
  ShaderKind defaultShader() const override { return ShaderKind::Sprite; }
};

}  // namespace ib
