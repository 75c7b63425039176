#pragma once
// The software rasteriser every frame goes through: triangles in pixel
// space (y down, row 0 at the top) with premultiplied colours, drawn into a
// premultiplied RGBA surface. Shared edges follow one fill rule, so a mesh
// of adjacent triangles covers each pixel exactly once.
#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace ib::raster {

/// Source over destination, both premultiplied; two channels per multiply.
/// Shared with the overlay's cached draws, which must match fresh ones exactly.
inline uint32_t Over(uint32_t dst, uint32_t src) {
  uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (src == 0) return dst;
  uint32_t inv = 255 - sa;
  uint32_t rb = (dst & 0x00FF00FFu) * inv + 0x00800080u;
  uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  return (rb | (ag << 8)) + src;
}

struct Surface {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // bytes R, G, B, A (premultiplied), row 0 = top
  std::vector<uint32_t> stamps;  // per pixel: last single-coverage draw that wrote it
  uint32_t stamp = 0;

  void Resize(int w, int h);
  void Clear(Color c);
  /// Clears rows y0..y1 (exclusive) only.
  void ClearRows(Color c, int y0, int y1);
  /// A fresh id for a draw whose overlapping triangles must blend once.
  uint32_t NextStamp();
};

/// Integer clip rectangle in pixels, y down, max exclusive.
struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// A vertex in pixel space; colour premultiplied, 0..1.
struct Vtx {
  float x, y, u, v, r, g, b, a;
};

struct TextureView {
  const uint32_t* pixels = nullptr;  // premultiplied, row 0 = top; null: none
  int width = 0, height = 0;
  bool bilinear = true;
};

struct FaceLook;
struct GlassLook;

enum class Mode { Solid, Gouraud, Textured, Face, Glass };

struct Shading {
  Mode mode = Mode::Gouraud;
  TextureView texture;
  Rect uvRect{0, 0, 1, 1};
  const FaceLook* face = nullptr;
  const GlassLook* glass = nullptr;
  bool blendOnce = false;
  IRect clip;
  /// Every row tested against all three edges: the plain form of the filler,
  /// which the quicker one must match pixel for pixel.
  bool everyEdge = false;
};

/// Draws indexed triangles (indices checked against `vertexCount`).
void DrawTriangles(Surface& s, const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh);

/// A frame's draws kept to be filled later in bands of rows, some on a
/// helper thread. Every pixel then sees the same draws in the same order,
/// with the same arithmetic, as when each is drawn at once: the picture is
/// identical to the one drawn straight.
class DrawRecord {
 public:
  DrawRecord();
  ~DrawRecord();
  DrawRecord(const DrawRecord&) = delete;
  DrawRecord& operator=(const DrawRecord&) = delete;
  /// Starts a frame of `s` that begins with a clear to `c`.
  void Begin(Surface& s, Color c);
  /// Starts drawing over what `s` holds.
  void Begin(Surface& s);
  /// As DrawTriangles, kept for Fill; the vertices, indices and looks are copied.
  void Draw(const Vtx* v, int vertexCount, const int* indices, int indexCount, const Shading& sh);
  /// Blends premultiplied pixels, row by row, over the box (within the surface);
  /// they must stay as they are until Fill.
  void Blend(IRect box, const uint32_t* pixels);
  /// Fills the recorded frame into the surface on up to `threads` threads and forgets it.
  void Fill(int threads);
  /// True when the frame recorded reads nothing the record does not hold (no
  /// texture, no blended pixels): it may be filled after the scene has moved on.
  bool SelfContained() const;
  /// Room for a frame of this many vertices, indices and draws, the memory
  /// written once so that the frame that uses it takes no page faults.
  /// Ignored while a frame is being recorded.
  void Reserve(int vertexCount, int indexCount, int drawCount);

 private:
  struct Command;
  Surface* s_ = nullptr;
  Color clear_;
  bool clears_ = false;
  std::vector<Vtx> vertices_;
  std::vector<int> indices_;
  std::vector<Command> commands_;
  std::vector<std::vector<int>> bands_;  // per band of rows: the commands reaching it
  std::vector<FaceLook> faces_;
  std::vector<GlassLook> glasses_;
};

inline uint32_t Pack(float r, float g, float b, float a) {
  auto c = [](float f) { return static_cast<uint32_t>(f <= 0 ? 0 : f >= 1 ? 255 : f * 255.0f + 0.5f); };
  return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

}  // namespace ib::raster

namespace ib::raster {
/// Width / height on screen of the look square of a triangle (from its uv gradients).
float UvAspect(const Vtx& a, const Vtx& b, const Vtx& c, Rect uvRect);
}  // namespace ib::raster
