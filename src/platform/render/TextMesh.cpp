/*
 * Draws a text component as one textured quad per line. Place() has the text engine lay out the
 * string and fetch a texture for each line, then turns font pixels into rectangles in the object's
 * local space. Render() and bounds() both start from Place() and apply the same transform, so what
 * is drawn and what is reported agree.
 */
#include "platform/TextMesh.h"

#include <algorithm>

#include "RenderFields.h"
#include "TextEngine.h"
#include "platform/ComponentRegistry.h"

namespace ib {
namespace {

constexpr int kDefaultFontSize = 13;

struct LinePlacement {
  std::shared_ptr<Texture2D> texture;
  Rect local;  // in the object's local space
};

std::vector<LinePlacement> Place(const TextMesh& t) {
  std::vector<LinePlacement> out;
  if (t.text.empty() || t.characterSize == 0) return out;
  int size = t.fontSize > 0 ? t.fontSize : kDefaultFontSize;
  auto& te = render::TextEngine::Get();
  // A maxWidth of 0 turns wrapping off; only newlines break the text.
  render::TextBlock b = te.Layout(t.text, size, 0, t.lineSpacing);
  float k = t.characterSize / 10.0f;  // world units per font pixel
  // Anchors are read as a grid of three columns by three rows, so the enum's order matters: value
  // 4 gives column 1 and row 1, which centres the block on the origin.
  int a = static_cast<int>(t.anchor), col = a % 3, row = a / 3;
  float bx = col == 0 ? 0 : col == 1 ? -b.width * 0.5f : -b.width;
  float by = row == 0 ? 0 : row == 1 ? b.height * 0.5f : b.height;
  for (size_t i = 0; i < b.lines.size(); ++i) {
    auto tex = te.LineTexture(b.lines[i].text, size);
    // An empty line has no texture, but i still counts it, so it leaves its gap.
    if (!tex) continue;
    float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    float lx = bx + (t.alignment == TextAlignment::Left     ? 0
                     : t.alignment == TextAlignment::Center ? (b.width - w) * 0.5f
                                                            : b.width - w);
    // Local y points up: each further line lies one lineHeight lower, and its rectangle is stored
    // by its bottom edge, top - h.
    float top = by - b.lineHeight * static_cast<float>(i);
    out.push_back({tex, {lx * k, (top - h) * k, w * k, h * k}});
  }
  return out;
}

}  // namespace

void TextMesh::Render(RenderSink& sink) {
  auto lines = Place(*this);
  if (lines.empty()) return;
  Affine2 m = transform()->localToWorld();
  float z = sortDepth();
  auto mats = materialsToDraw();
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  for (auto& l : lines) {
    const Rect& r = l.local;
    Vector2 c[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    RenderVertex v[4];
    for (int i = 0; i < 4; ++i) {
      Vector2 w = m.Apply(c[i]);
      // The sort depth is also written as the vertices' z, so offsetZ affects both.
      v[i] = {{w.x, w.y, z}, uv[i], color};
    }
    RenderPass pass;
    // The pass points into this iteration's stack array, so the vertices are valid only until the
    // iteration ends.
    pass.vertices = v;
    pass.vertexCount = 4;
    pass.indices = idx;
    pass.indexCount = 6;
    pass.texture = l.texture.get();
    for (const Material* mat : mats) {
      pass.material = mat;
      sink.Draw(pass);
    }
  }
}

Rect TextMesh::bounds() const {
  auto lines = Place(*this);
  if (lines.empty()) return {};
  Affine2 m = transform()->localToWorld();
  // The box starts inside out so that the first corner sets all sides. All four corners are needed
  // under rotation: a 2 by 1 line turned by 90 degrees gives a 1 by 2 box.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& l : lines) {
    const Rect& r = l.local;
    for (Vector2 p : {Vector2{r.x, r.y}, Vector2{r.xMax(), r.y}, Vector2{r.xMax(), r.yMax()}, Vector2{r.x, r.yMax()}}) {
      Vector2 w = m.Apply(p);
      x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

float TextMesh::sortDepth() const { return transform()->position().z + offsetZ; }

static RegisterComponent<TextMesh> kTextMeshReg("TextMesh", [](auto& f) {
  render::RendererFields(f);
  f.Field("text", &TextMesh::text);
  f.Field("characterSize", &TextMesh::characterSize);
  f.Field("fontSize", &TextMesh::fontSize);
  f.Field("color", &TextMesh::color);
  f.Enum("anchor", &TextMesh::anchor,
         {{"UpperLeft", TextAnchor::UpperLeft},
          {"UpperCenter", TextAnchor::UpperCenter},
          {"UpperRight", TextAnchor::UpperRight},
          {"MiddleLeft", TextAnchor::MiddleLeft},
          {"MiddleCenter", TextAnchor::MiddleCenter},
          {"MiddleRight", TextAnchor::MiddleRight},
          {"LowerLeft", TextAnchor::LowerLeft},
          {"LowerCenter", TextAnchor::LowerCenter},
          {"LowerRight", TextAnchor::LowerRight}});
  f.Enum("alignment", &TextMesh::alignment,
         {{"Left", TextAlignment::Left}, {"Center", TextAlignment::Center}, {"Right", TextAlignment::Right}});
  f.Field("lineSpacing", &TextMesh::lineSpacing);
  f.Field("offsetZ", &TextMesh::offsetZ);
});

}  // namespace ib
