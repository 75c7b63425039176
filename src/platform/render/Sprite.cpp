/*
 * Keeps pictures as textures with a version count, cuts sprites out of them and draws each sprite
 * as one textured quad. Loading runs from file bytes to a texture, then to a sprite that points at
 * it, with an optional JSON side file replacing the default settings. For drawing, SpriteQuad
 * works out the local quad and its uvs, and Render moves the corners to world space and hands them
 * to the sink; bounds starts from the same quad, so the two agree. Code that changes pixels has to
 * raise version_, because cached colours are rebuilt only when it differs. Objects at file scope
 * register the component and the loaders.
 */
#include "platform/Sprite.h"

#include <algorithm>
#include <cmath>

#include "RenderFields.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/SvgImage.h"

namespace ib {

Texture2D::Texture2D(int width, int height, Color fill) : image_(width, height, fill) {}
Texture2D::Texture2D(PixelImage image) : image_(std::move(image)) {}

// The image loader below sends .jpg files through here as well. The name goes into the error
// message and becomes the texture's own name.
std::shared_ptr<Texture2D> Texture2D::FromPng(std::string_view bytes, const std::string& nameForErrors) {
  auto img = DecodePng(bytes);
  if (!img) {
    Log::Error("texture: '", nameForErrors, "' is not a readable image");
    return nullptr;
  }
  auto t = std::make_shared<Texture2D>(std::move(*img));
  t->name = nameForErrors;
  return t;
}

// Raising the version makes premultiplied() rebuild its copy, and the overlay image cache, which
// compares versions, stops matching the old picture.
void Texture2D::SetPixel(int x, int y, Color c) {
  image_.SetPixel(x, y, c);
  ++version_;
}

// The new image may differ in size. Sprites made earlier keep their rectangle in pixels, while
// uvRect divides by the new size.
void Texture2D::SetImage(PixelImage image) {
  image_ = std::move(image);
  ++version_;
}

// Decodes before touching anything, so a failed read keeps the old picture and version.
bool Texture2D::LoadImage(std::string_view pngBytes) {
  auto img = DecodePng(pngBytes);
  if (!img) return false;
  SetImage(std::move(*img));
  return true;
}

// Converts the whole image on the first call after a change; later calls return the same buffer.
// The reference stays valid, but its contents follow the next rebuild.
const std::vector<uint32_t>& Texture2D::premultiplied() const {
  if (premulVersion_ != version_) {
    size_t n = static_cast<size_t>(image_.width) * image_.height;
    premul_.resize(n);
    const uint8_t* p = image_.rgba.data();
    for (size_t i = 0; i < n; ++i, p += 4) {
      uint32_t a = p[3];
      // Rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100. Alpha 255 leaves c as it
      // is, and alpha 0 gives 0.
      auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
      premul_[i] = m(p[0]) | (m(p[1]) << 8) | (m(p[2]) << 16) | (a << 24);
    }
    premulVersion_ = version_;
  }
  return premul_;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float ppu) {
  auto s = std::make_shared<Sprite>();
  // The name has to be read before the texture pointer is moved away.
  if (texture) s->name = texture->name;
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = ppu > 0 ? ppu : 100;
  return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Vector2 pivot, float ppu) {
  // Taken before the move in the next line; without a texture the rectangle is empty.
  Rect r{0, 0, texture ? static_cast<float>(texture->width()) : 0, texture ? static_cast<float>(texture->height()) : 0};
  return Create(std::move(texture), r, pivot, ppu);
}

// The pivot is a fraction of the size and lands on the local origin: pivot (0.5, 0.5) with size 2
// x 1 gives {-1, -0.5, 2, 1}.
Rect Sprite::localRect() const {
  Vector2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// A rectangle {64, 0, 64, 128} in a 256 x 128 texture gives {0.25, 0, 0.25, 1}. The early return
// avoids dividing by zero.
Rect Sprite::uvRect() const {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
  float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

namespace {

// The quad of a sprite renderer in local space: corners and their uvs.
bool SpriteQuad(const SpriteRenderer& r, Rect& local, Rect& uv) {
  if (!r.sprite || !r.sprite->texture) return false;
  const Sprite& s = *r.sprite;
  local = s.localRect();
  // One nonzero component replaces both sides, so a size of (2, 0) has no height and nothing is
  // drawn.
  if (r.size.x != 0 || r.size.y != 0) local = {-s.pivot.x * r.size.x, -s.pivot.y * r.size.y, r.size.x, r.size.y};
  uv = s.uvRect();
  // A quad from -0.5 to 1.5 becomes one from -1.5 to 0.5.
  if (r.flipX) local.x = -local.x - local.width;  // mirrored about the pivot
  if (r.flipY) local.y = -local.y - local.height;
  return local.width != 0 && local.height != 0;
}

}  // namespace

void SpriteRenderer::Render(RenderSink& sink) {
  Rect local, uv;
  if (!SpriteQuad(*this, local, uv)) return;
  Affine2 m = transform()->localToWorld();
  float z = transform()->position().z;
  // Flips swap the uvs, not the corners, so the quad keeps its winding.
  float u0 = flipX ? uv.xMax() : uv.x, u1 = flipX ? uv.x : uv.xMax();
  float v0 = flipY ? uv.yMax() : uv.y, v1 = flipY ? uv.y : uv.yMax();
  RenderVertex v[4];
  Vector2 c[4] = {{local.x, local.y}, {local.xMax(), local.y}, {local.xMax(), local.yMax()}, {local.x, local.yMax()}};
  Vector2 t[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    Vector2 w = m.Apply(c[i]);
    v[i] = {{w.x, w.y, z}, t[i], color};
  }
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  RenderPass pass;
  pass.vertices = v;
  pass.vertexCount = 4;
  pass.indices = idx;
  pass.indexCount = 6;
  pass.texture = sprite->texture.get();
  // Stays unflipped: only the vertices' uvs carry the flip.
  pass.uvRect = uv;
  // Each material draws the same quad again, in list order. The vertices live on this stack frame,
  // so a sink must read or copy them before Draw returns.
  for (const Material* mat : materialsToDraw()) {
    pass.material = mat;
    sink.Draw(pass);
  }
}

// The upright box around the transformed corners: a unit square turned by 45 degrees gives sides
// of about 1.41. Without a quad the result is an empty rectangle.
Rect SpriteRenderer::bounds() const {
  Rect local, uv;
  if (!SpriteQuad(*this, local, uv)) return {};
  Affine2 m = transform()->localToWorld();
  Vector2 c[4] = {{local.x, local.y}, {local.xMax(), local.y}, {local.xMax(), local.yMax()}, {local.x, local.yMax()}};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& p : c) {
    Vector2 w = m.Apply(p);
    x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

static RegisterComponent<SpriteRenderer> kSpriteReg("SpriteRenderer", [](auto& f) {
  render::RendererFields(f);
  f.Field("sprite", &SpriteRenderer::sprite);
  f.Field("color", &SpriteRenderer::color);
  f.Field("flipX", &SpriteRenderer::flipX);
  f.Field("flipY", &SpriteRenderer::flipY);
  f.Field("size", &SpriteRenderer::size);
});

namespace {

bool IsSvg(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0; }

// Reads a sprite side file into `s`; false (logged) when it is malformed.
// SVG sprites take only a pivot and a border in SVG units.
bool ReadSide(Sprite& s, const Texture2D& tex, const std::string& file, const std::string& bytes, bool svg) {
  Json j = Json::parse(bytes, nullptr, false);
  LoadContext ctx;
  ctx.file = file;
  std::string err;
  auto fail = [&](const std::string& key, const std::string& why) {
    Log::Error("sprite: ", file, ": key '", key, "': ", why);
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("", "not a JSON object");
  for (auto& [key, v] : j.items()) {
    if (svg && key != "pivot" && key != "border") return fail(key, "unknown key (expected pivot, border)");
    if (key == "rect") {
      if (!FieldTraits<Rect>::Read(v, s.rect, ctx, err)) return fail(key, err);
      Rect r = s.rect;
      // Touching the edge is allowed: x = 32 with width 32 fits a texture 64 wide.
      if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.xMax() > static_cast<float>(tex.width()) ||
          r.yMax() > static_cast<float>(tex.height()))
        return fail(key, "rectangle outside the texture or empty");
    } else if (key == "pivot") {
      if (!FieldTraits<Vector2>::Read(v, s.pivot, ctx, err)) return fail(key, err);
    } else if (key == "pixelsPerUnit") {
      if (!v.is_number() || !(v.get<float>() > 0)) return fail(key, "expected a positive number");
      s.pixelsPerUnit = v.get<float>();
    } else if (key == "border") {
      if (!v.is_array() || v.size() != 4) return fail(key, "expected [left, bottom, right, top]");
      float b[4];
      for (int i = 0; i < 4; ++i) {
        if (!v[i].is_number() || !(v[i].get<float>() >= 0)) return fail(key, "expected numbers of at least 0");
        // SVG units become raster pixels here, so the check after the loop compares like with
        // like.
        b[i] = v[i].get<float>() * (svg ? static_cast<float>(render::kSvgScale) : 1.0f);
      }
      s.borderLeft = b[0], s.borderBottom = b[1], s.borderRight = b[2], s.borderTop = b[3];
    } else {
      return fail(key, "unknown key (expected rect, pivot, pixelsPerUnit, border)");
    }
  }
  // Waits until all keys are read, since the rectangle may come after the border.
  if (s.borderLeft + s.borderRight > s.rect.width || s.borderBottom + s.borderTop > s.rect.height)
    return fail("border", "wider or taller than the sprite");
  return true;
}

}  // namespace

// The constant exists for its initialiser, which registers the loaders during static
// initialisation.
static const bool kImageLoaders = [] {
  Resources::RegisterLoader<Texture2D>(
      {".png", ".jpg", ".svg"}, [](const std::string& path, const std::string& bytes) -> std::shared_ptr<Texture2D> {
        if (!IsSvg(path)) return Texture2D::FromPng(bytes, path);
        std::string error;
        auto img = render::RasteriseSvg(bytes, render::kSvgScale, &error);
        if (!img) {
          Log::Error("texture: '", path, "': ", error);
          return nullptr;
        }
        auto t = std::make_shared<Texture2D>(std::move(*img));
        t->name = path;
        return t;
      });
  // SVG art is found where no PNG of the name is: in the source folder (the
  // packer ships it drawn, as PNG with the same size and side file).
  Resources::RegisterLoader<Sprite>({".png", ".jpg", ".svg"}, [](const std::string& path, const std::string&) {
    auto tex = Resources::Load<Texture2D>(path);
    if (!tex) return std::shared_ptr<Sprite>();
    bool svg = IsSvg(path);
    // An SVG is rasterised kSvgScale times larger, so its pixels per unit grow by the same factor
    // and 100 SVG units still span one world unit.
    auto s = Sprite::Create(tex, {0.5f, 0.5f}, svg ? static_cast<float>(100 * render::kSvgScale) : 100.0f);
    s->name = path;
    // Optional side file with the rectangle, pivot, scale and border.
    auto side = Resources::ReadBytes(path + ".json");
    // A missing side file is fine, but a malformed one fails the whole sprite, as ReadSide may
    // already have changed some of its fields.
    if (side && !ReadSide(*s, *tex, path + ".json", *side, svg)) return std::shared_ptr<Sprite>();
    return s;
  });
  return true;
}();

}  // namespace ib
