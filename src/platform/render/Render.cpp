#include "platform/Render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "Looks.h"
#include "Raster.h"
#include "TextEngine.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Sprite.h"

namespace ib {
namespace {

using raster::IRect;
using raster::Vtx;

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Pixels whose centres lie in the screen rectangle (origin bottom left), as raster rows.
IRect ToRaster(Rect r, int height) {
  auto edge = [](float v) {
    float c = std::ceil(v - 0.5f);
    return static_cast<int>(std::clamp(c, -1e8f, 1e8f));
  };
  float h = static_cast<float>(height);
  return {edge(r.x), edge(h - r.yMax()), edge(r.xMax()), edge(h - r.y)};
}

// Colours the vertices for the material and draws them. Vertex colours
// arrive straight in `v` and leave premultiplied.
// With `rec` the draw is kept for the record's fill instead.
void Shade(raster::Surface& s, std::vector<Vtx>& v, const int* idx, int ni, const Material* m, const Texture2D* tex,
           Rect uvRect, bool blendOnce, IRect clip, raster::DrawRecord* rec = nullptr) {
  if (v.empty() || ni < 3) return;
  ShaderKind kind = m ? m->shader() : ShaderKind::VertexColor;
  const bool look = kind == ShaderKind::Face || kind == ShaderKind::Glass;
  Color tint = (m && !look) ? m->color() : Color::white();
  const Texture2D* t = tex ? tex : (m ? m->mainTexture.get() : nullptr);
  if (t && (t->width() <= 0 || t->height() <= 0)) t = nullptr;
  bool uniform = true, translucent = false;
  for (size_t i = 0; i < v.size(); ++i) {
    Vtx& q = v[i];
    float r = tint.r, g = tint.g, b = tint.b, a = tint.a;
    if (kind != ShaderKind::Flat) r *= q.r, g *= q.g, b *= q.b, a *= q.a;
    a = Mathf::Clamp01(a);
    q.r = Mathf::Clamp01(r) * a, q.g = Mathf::Clamp01(g) * a, q.b = Mathf::Clamp01(b) * a, q.a = a;
    if (a < 1) translucent = true;
    if (i && (q.r != v[0].r || q.g != v[0].g || q.b != v[0].b || q.a != v[0].a)) uniform = false;
  }
  raster::Shading sh;
  sh.clip = clip;
  sh.uvRect = uvRect;
  if (t) {
    const auto& px = t->premultiplied();
    sh.texture = {px.data(), t->width(), t->height(), t->filter == Texture2D::Filter::Bilinear};
  }
  raster::FaceLook face;
  raster::GlassLook glass;
  if (kind == ShaderKind::Face) {
    face = raster::MakeFaceLook(*m);
    sh.mode = raster::Mode::Face;
    sh.face = &face;
    translucent = true;
  } else if (kind == ShaderKind::Glass) {
    int a = idx[0], b = idx[1], c = idx[2];
    int n = static_cast<int>(v.size());
    float aspect =
        (a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n) ? raster::UvAspect(v[a], v[b], v[c], uvRect) : 1.0f;
    raster::MakeGlassLook(*m, aspect, glass);
    sh.mode = raster::Mode::Glass;
    sh.glass = &glass;
    translucent = true;
  } else if (t) {
    sh.mode = raster::Mode::Textured;
    translucent = true;
  } else {
    sh.mode = uniform ? raster::Mode::Solid : raster::Mode::Gouraud;
  }
  sh.blendOnce = blendOnce && translucent;
  if (rec)
    rec->Draw(v.data(), static_cast<int>(v.size()), idx, ni, sh);
  else
    raster::DrawTriangles(s, v.data(), static_cast<int>(v.size()), idx, ni, sh);
}

// Draws renderer geometry: world units through a camera's view.
class WorldSink : public RenderSink {
 public:
  // `view` fills a w x h picture of which `s` holds the part at (x0, y0).
  WorldSink(raster::Surface& s, raster::DrawRecord* rec, Rect view, int w, int h, int x0, int y0, std::vector<Vtx>& v)
      : s_(s), rec_(rec), view_(view), ox_(static_cast<float>(x0)), oy_(static_cast<float>(y0)), v_(v) {
    sx_ = static_cast<float>(w) / view.width;
    sy_ = static_cast<float>(h) / view.height;
  }
  void Draw(const RenderPass& p) override {
    if (!p.vertices || p.vertexCount <= 0 || !p.indices || p.indexCount < 3) return;
    v_.resize(static_cast<size_t>(p.vertexCount));
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < p.vertexCount; ++i) {
      const RenderVertex& w = p.vertices[i];
      v_[i] = {(w.position.x - view_.x) * sx_ - ox_,
               (view_.yMax() - w.position.y) * sy_ - oy_,
               w.uv.x,
               w.uv.y,
               w.color.r,
               w.color.g,
               w.color.b,
               w.color.a};
      x0 = std::min(x0, v_[i].x), x1 = std::max(x1, v_[i].x);
      y0 = std::min(y0, v_[i].y), y1 = std::max(y1, v_[i].y);
    }
    // Wholly beside the screen (a line fallen out of sight): no pixel centre to cover.
    if (x1 < 0 || y1 < 0 || x0 > static_cast<float>(s_.width) || y0 > static_cast<float>(s_.height)) return;
    Shade(s_, v_, p.indices, p.indexCount, p.material, p.texture, p.uvRect, p.blendOnce, {0, 0, s_.width, s_.height},
          rec_);
  }

 private:
  raster::Surface& s_;
  raster::DrawRecord* rec_;
  Rect view_;
  float ox_, oy_, sx_, sy_;
  std::vector<Vtx>& v_;
};

struct Keyed {
  Renderer* r;
  int order, queue;
  float depth;
  uint64_t index;
};

// Lists a world draw fills afresh each time, kept by the render system so
// that their memory is reused from frame to frame.
struct WorldLists {
  std::vector<const GameObject*> roots;
  std::vector<Keyed> renderers;
  std::vector<Vtx> vertices;
};

void DrawRenderers(raster::Surface& s, const Camera& cam, int w, int h, int x0, int y0, raster::DrawRecord* rec,
                   WorldLists& lists);

// The camera's view as it fills a w x h picture; `s` receives the part of it
// whose top left corner is at (x0, y0).
// With more than one thread the frame is recorded in `rec` and filled in bands.
// With `mayDefer`, a recorded frame that reads only what `rec` holds is left
// unfilled for the caller (true).
bool DrawWorld(raster::Surface& s, const Camera& cam, int w, int h, int x0, int y0, raster::DrawRecord& rec,
               WorldLists& lists, int threads, bool mayDefer = false) {
  raster::DrawRecord* r = threads > 1 ? &rec : nullptr;
  if (r)
    r->Begin(s, cam.backgroundColor);
  else
    s.Clear(cam.backgroundColor);
  DrawRenderers(s, cam, w, h, x0, y0, r, lists);
  if (!r) return false;
  if (mayDefer && r->SelfContained()) return true;
  r->Fill(threads);
  return false;
}

void DrawRenderers(raster::Surface& s, const Camera& cam, int w, int h, int x0, int y0, raster::DrawRecord* rec,
                   WorldLists& lists) {
  // The live renderers of this scene's active objects; the draw order below
  // is total, so the order they are found in does not matter.
  std::vector<const GameObject*>& roots = lists.roots;
  roots.clear();
  for (auto& root : Engine::Current()->roots()) roots.push_back(root.get());
  std::sort(roots.begin(), roots.end(), std::less<>());
  std::vector<Keyed>& list = lists.renderers;
  list.clear();
  // Renderers come mostly in runs of siblings (a stroke's segments): the
  // last parent's answer saves walking up again.
  const GameObject* lastParent = nullptr;
  bool lastInScene = false;
  Renderer::ForEachLive([&](Renderer* r) {
    const GameObject* go = r->gameObject();
    if (!go || !r->isActiveAndEnabled()) return;
    const GameObject* parent = go->parent();
    if (!parent || parent != lastParent) {
      const GameObject* top = go;
      while (top->parent()) top = top->parent();
      lastInScene = std::binary_search(roots.begin(), roots.end(), top, std::less<>());
      lastParent = parent;
    }
    if (!lastInScene) return;
    int layer = go->layer;
    if (layer >= 0 && layer < 32 && !(static_cast<unsigned>(cam.cullingMask) & (1u << layer))) return;
    float d = r->sortDepth();
    const Material* m = r->sharedMaterial.get();
    list.push_back({r, r->sortingOrder, m ? m->renderQueue : 0, std::isfinite(d) ? d : 0.0f, r->creationIndex()});
  });
  std::sort(list.begin(), list.end(), [](const Keyed& a, const Keyed& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.depth != b.depth) return a.depth > b.depth;  // farther first
    return a.index < b.index;
  });
  Rect view = cam.WorldView(w, h);
  if (!(view.width > 0) || !(view.height > 0)) return;
  WorldSink sink(s, rec, view, w, h, x0, y0, lists.vertices);
  for (auto& k : list) k.r->Render(sink);
}

PixelImage ToImage(const raster::Surface& s) {
  PixelImage img(s.width, s.height);
  uint8_t* o = img.rgba.data();
  for (uint32_t c : s.pixels) {
    uint32_t a = c >> 24;
    if (a == 255 || a == 0) {
      o[0] = c & 255, o[1] = (c >> 8) & 255, o[2] = (c >> 16) & 255;
      if (a == 0) o[0] = o[1] = o[2] = 0;
    } else {
      auto un = [a](uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
      o[0] = un(c & 255), o[1] = un((c >> 8) & 255), o[2] = un((c >> 16) & 255);
    }
    o[3] = static_cast<uint8_t>(a);
    o += 4;
  }
  return img;
}

// Overlay images are mostly the same from frame to frame, and sampling their
// textures is most of what an overlay costs. An image quad drawn again (the
// same texture and version, corners, colours and clip) blends the colours it
// made last time over the frame instead. A single quad covers each pixel at
// most once, and its colours blended over nothing are the colours
// themselves, so the cached draw is the fresh draw exactly.
class ImageCache {
 public:
  void BeginFrame(int w, int h) {
    if (w != width_ || h != height_) entries_.clear();
    width_ = w, height_ = h;
    // At most two screens of pixels kept.
    budget_ = 2 * static_cast<size_t>(w) * static_cast<size_t>(h);
    for (auto& e : entries_) {
      e.used = false;
      budget_ -= std::min(budget_, e.pixels.size());
    }
  }
  void Clear() { entries_.clear(); }
  void EndFrame() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.used; }),
                   entries_.end());
  }

  // Draws a command that can be cached; false leaves it to a fresh draw.
  // With `rec` the blend is kept for the record's fill (before EndFrame).
  bool Draw(raster::Surface& s, std::vector<Vtx>& v, const int* idx, const DrawList::Command& c, IRect clip,
            raster::DrawRecord* rec) {
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (!c.texture || c.material || v.size() != 4 || c.indexCount != 6 || !std::equal(idx, idx + 6, kQuad))
      return false;
    Entry key;
    key.texture = c.texture;
    key.version = c.texture->version();
    key.filter = c.texture->filter;
    std::copy(v.begin(), v.end(), key.quad);
    key.clip = clip;
    Entry* e = Find(key);
    if (!e) {
      if (!Finite(v)) return false;
      if (!Bounds(v, clip, key.box)) return true;  // touches no pixel
      size_t area = static_cast<size_t>(key.box.x1 - key.box.x0) * static_cast<size_t>(key.box.y1 - key.box.y0);
      if (area > budget_) return false;
      budget_ -= area;
      Capture(v, idx, c.texture.get(), clip, key);
      entries_.push_back(std::move(key));
      e = &entries_.back();
    }
    e->used = true;
    if (rec)
      rec->Blend(e->box, e->pixels.data());
    else
      Blend(s, *e);
    return true;
  }

 private:
  struct Entry {
    std::shared_ptr<Texture2D> texture;
    uint64_t version = 0;
    Texture2D::Filter filter{};
    Vtx quad[4];
    IRect clip, box;
    std::vector<uint32_t> pixels;  // the box's premultiplied colours, row by row
    bool used = false;
  };

  Entry* Find(const Entry& k) {
    for (auto& e : entries_)
      if (e.texture == k.texture && e.version == k.version && e.filter == k.filter && e.clip.x0 == k.clip.x0 &&
          e.clip.y0 == k.clip.y0 && e.clip.x1 == k.clip.x1 && e.clip.y1 == k.clip.y1 &&
          std::memcmp(e.quad, k.quad, sizeof k.quad) == 0)
        return &e;
    return nullptr;
  }

  static bool Finite(const std::vector<Vtx>& v) {
    for (const Vtx& q : v)
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    return true;
  }

  // Every pixel the quad can touch, within the clip and the screen.
  bool Bounds(const std::vector<Vtx>& v, IRect clip, IRect& box) const {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const Vtx& q : v)
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    auto edge = [](float f) { return static_cast<int>(std::clamp(f, -1e8f, 1e8f)); };
    box.x0 = std::max({clip.x0, 0, edge(std::floor(x0)) - 1});
    box.y0 = std::max({clip.y0, 0, edge(std::floor(y0)) - 1});
    box.x1 = std::min({clip.x1, width_, edge(std::ceil(x1)) + 1});
    box.y1 = std::min({clip.y1, height_, edge(std::ceil(y1)) + 1});
    return box.x0 < box.x1 && box.y0 < box.y1;
  }

  // The quad drawn over nothing: its own colours, kept for the box.
  void Capture(std::vector<Vtx>& v, const int* idx, const Texture2D* tex, IRect clip, Entry& e) {
    scratch_.Resize(width_, height_);
    const int bw = e.box.x1 - e.box.x0;
    for (int y = e.box.y0; y < e.box.y1; ++y) {
      uint32_t* row = scratch_.pixels.data() + static_cast<size_t>(y) * width_ + e.box.x0;
      std::fill(row, row + bw, 0u);
    }
    Shade(scratch_, v, idx, 6, nullptr, tex, {0, 0, 1, 1}, false, clip);
    e.pixels.resize(static_cast<size_t>(bw) * static_cast<size_t>(e.box.y1 - e.box.y0));
    uint32_t* out = e.pixels.data();
    for (int y = e.box.y0; y < e.box.y1; ++y, out += bw) {
      const uint32_t* row = scratch_.pixels.data() + static_cast<size_t>(y) * width_ + e.box.x0;
      std::copy(row, row + bw, out);
    }
  }

  static void Blend(raster::Surface& s, const Entry& e) {
    const int bw = e.box.x1 - e.box.x0;
    const uint32_t* src = e.pixels.data();
    for (int y = e.box.y0; y < e.box.y1; ++y, src += bw) {
      uint32_t* row = s.pixels.data() + static_cast<size_t>(y) * s.width + e.box.x0;
      for (int x = 0; x < bw; ++x)
        if (src[x]) row[x] = raster::Over(row[x], src[x]);
    }
  }

  std::vector<Entry> entries_;
  raster::Surface scratch_;
  int width_ = 0, height_ = 0;
  size_t budget_ = 0;
};

}  // namespace

// ---- DrawList ---------------------------------------------------------------

void DrawList::Triangles(const std::vector<DrawVertex>& vertices, const std::vector<int>& indices,
                         std::shared_ptr<Texture2D> texture, std::shared_ptr<Material> material) {
  if (vertices.empty() || indices.size() < 3) return;
  Command c;
  c.firstVertex = static_cast<int>(vertices_.size());
  c.vertexCount = static_cast<int>(vertices.size());
  c.firstIndex = static_cast<int>(indices_.size());
  c.indexCount = static_cast<int>(indices.size() / 3 * 3);
  c.texture = std::move(texture);
  c.material = std::move(material);
  c.clip = clip();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  indices_.insert(indices_.end(), indices.begin(), indices.begin() + c.indexCount);
  commands_.push_back(std::move(c));
}

void DrawList::Quad(Rect r, Color color, std::shared_ptr<Texture2D> texture, Rect uv) {
  Triangles({{{r.x, r.y}, {uv.x, uv.y}, color},
             {{r.xMax(), r.y}, {uv.xMax(), uv.y}, color},
             {{r.xMax(), r.yMax()}, {uv.xMax(), uv.yMax()}, color},
             {{r.x, r.yMax()}, {uv.x, uv.yMax()}, color}},
            {0, 1, 2, 0, 2, 3}, std::move(texture));
}

void DrawList::Image(Rect rect, const std::shared_ptr<Sprite>& sprite, Color color, bool preserveAspect) {
  if (!sprite || !sprite->texture) {
    Quad(rect, color);
    return;
  }
  if (preserveAspect && sprite->rect.width > 0 && sprite->rect.height > 0 && rect.width > 0 && rect.height > 0) {
    float k = std::min(rect.width / sprite->rect.width, rect.height / sprite->rect.height);
    float w = sprite->rect.width * k, h = sprite->rect.height * k;
    rect = {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
  }
  Quad(rect, color, sprite->texture, sprite->uvRect());
}

void DrawList::Text(const std::string& utf8, int fontSize, Color color, Rect rect, TextAnchor alignment, bool wrap) {
  TextStyle st;
  st.fontSize = fontSize;
  st.color = color;
  st.alignment = alignment;
  st.wrap = wrap;
  Text(utf8, rect, st);
}

void DrawList::Text(const std::string& utf8, Rect rect, const TextStyle& style) {
  if (utf8.empty() || style.color.a <= 0) return;
  auto& te = render::TextEngine::Get();
  render::TextBlock b = te.Layout(utf8, style.fontSize, style.wrap ? rect.width : 0, style.lineSpacing, style.face);
  int a = static_cast<int>(style.alignment);
  int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float top = row == 0 ? rect.yMax() : row == 1 ? rect.y + rect.height * 0.5f + b.height * 0.5f : rect.y + b.height;
  for (size_t i = 0; i < b.lines.size(); ++i) {
    auto tex = te.LineTexture(b.lines[i].text, style.fontSize, style.face);
    if (!tex) continue;
    float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - w) * 0.5f : rect.xMax() - w;
    float y = top - b.lineHeight * static_cast<float>(i);
    // Whole pixels keep glyphs as crisp as they were rasterised.
    x = std::round(x), y = std::round(y);
    Quad({x, y - h, w, h}, style.color, tex);
  }
}

void DrawList::PushClip(Rect rect) { clips_.push_back(Intersect(clip(), rect)); }

void DrawList::PopClip() {
  if (clips_.empty()) {
    Log::Error("draw list: PopClip without a matching PushClip");
    return;
  }
  clips_.pop_back();
}

Rect DrawList::clip() const { return clips_.empty() ? screen_ : clips_.back(); }

void DrawList::Clear() {
  clips_.clear();
  commands_.clear();
  vertices_.clear();
  indices_.clear();
}

Vector2 MeasureText(const std::string& utf8, int fontSize, float maxWidth, float lineSpacing, FontFace face) {
  if (utf8.empty()) return {};
  render::TextBlock b = render::TextEngine::Get().Layout(utf8, fontSize, maxWidth, lineSpacing, face);
  return {b.width, b.height};
}

float TextLineHeight(int fontSize, FontFace face) { return render::TextEngine::Get().LineHeight(fontSize, face); }
bool TextFontAvailable() { return render::TextEngine::Get().available(); }

// ---- RenderSystem -----------------------------------------------------------

struct RenderSystem::Impl {
  raster::Surface screen;
  // An off-screen picture and the draws it is filled from.
  struct Shot {
    raster::Surface surface;
    raster::DrawRecord record;
  };
  std::shared_ptr<Shot> capture;  // shared with a capture's image call until it is gone
  PixelImage image;
  bool imageStale = true;
  struct Overlay {
    int id, order;
    uint64_t seq;
    std::function<void(DrawList&)> fn;
  };
  std::vector<Overlay> overlays;
  int nextId = 1;
  uint64_t seq = 0;
  std::vector<Vtx> v;
  ImageCache images;
  raster::DrawRecord record;
  WorldLists world;

  // The capture's surface and record, reused once the image call of the last capture is gone.
  Shot& Capture(int w, int h) {
    if (capture && capture.use_count() == 1)
      std::atomic_thread_fence(std::memory_order_acquire);  // pairs with the release of the call that read it
    else
      capture = std::make_shared<Shot>();
    capture->surface.Resize(w, h);
    return *capture;
  }

  // Draws `camera`'s view into the capture; the call returned makes the image.
  // With `later`, a frame that reads only what its record holds is filled by
  // that call too, off the caller's thread when the call is run elsewhere.
  std::function<PixelImage()> Draw(const Camera& camera, int width, int height, int x, int y, int w, int h, int threads,
                                   bool later) {
    // The previous capture's buffer once its image was made: no allocation and
    // zero fill before the clear every time.
    Shot& shot = Capture(w, h);
    if (!DrawWorld(shot.surface, camera, width, height, x, height - y - h, shot.record, world, threads, later))
      return [shot = capture] { return ToImage(shot->surface); };
    // One thread: the helpers stay free for the frames drawn meanwhile.
    return [shot = capture] {
      shot->record.Fill(1);
      return ToImage(shot->surface);
    };
  }

  // More than one thread records the draws and fills them in bands.
  void DrawOverlays(const DrawList& list, int threads) {
    raster::DrawRecord* rec = threads > 1 ? &record : nullptr;
    if (rec) rec->Begin(screen);
    images.BeginFrame(screen.width, screen.height);
    for (const auto& c : list.commands()) {
      v.resize(static_cast<size_t>(c.vertexCount));
      float h = static_cast<float>(screen.height);
      for (int i = 0; i < c.vertexCount; ++i) {
        const DrawVertex& d = list.vertices()[static_cast<size_t>(c.firstVertex + i)];
        v[i] = {d.position.x, h - d.position.y, d.uv.x, d.uv.y, d.color.r, d.color.g, d.color.b, d.color.a};
      }
      const int* idx = list.indices().data() + c.firstIndex;
      IRect clip = ToRaster(c.clip, screen.height);
      if (images.Draw(screen, v, idx, c, clip, rec)) continue;
      Shade(screen, v, idx, c.indexCount, c.material.get(), c.texture.get(), {0, 0, 1, 1}, false, clip, rec);
    }
    if (rec) rec->Fill(threads);
    images.EndFrame();
  }
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}

int RenderSystem::Threads() const {
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(rasterThreads, 1, cores);
}
RenderSystem::~RenderSystem() = default;

void RenderSystem::OnRender() {
  if (drawEveryFrame) RenderFrame();
}

void RenderSystem::RenderFrame() {
  Impl& d = *impl_;
  int w = Screen::width(), h = Screen::height();
  d.screen.Resize(w, h);
  if (Camera* cam = Camera::main())
    DrawWorld(d.screen, *cam, d.screen.width, d.screen.height, 0, 0, d.record, d.world, Threads());
  else
    d.screen.Clear(emptyColor);
  if (!d.overlays.empty()) {
    auto overlays = d.overlays;  // a drawer may add or remove overlays
    DrawList list({0, 0, static_cast<float>(w), static_cast<float>(h)});
    for (auto& o : overlays) o.fn(list);
    d.DrawOverlays(list, Threads());
  } else {
    d.images.Clear();
  }
  d.imageStale = true;
  ++framesDrawn_;
}

const PixelImage& RenderSystem::frame() {
  Impl& d = *impl_;
  if (d.screen.pixels.empty()) RenderFrame();
  if (d.imageStale) {
    d.image = ToImage(d.screen);
    d.imageStale = false;
  }
  return d.image;
}

const std::vector<uint32_t>& RenderSystem::framePixels() const { return impl_->screen.pixels; }
int RenderSystem::frameWidth() const { return impl_->screen.width; }
int RenderSystem::frameHeight() const { return impl_->screen.height; }

PixelImage RenderSystem::RenderCamera(const Camera* camera, int width, int height) {
  if (!CheckCapture(camera, width, height, 0, 0, width, height)) return PixelImage();
  return impl_->Draw(*camera, width, height, 0, 0, width, height, Threads(), false)();
}

std::function<PixelImage()> RenderSystem::RenderCameraLater(const Camera* camera, int width, int height) {
  return RenderCameraLater(camera, width, height, 0, 0, width, height);
}

std::function<PixelImage()> RenderSystem::RenderCameraLater(const Camera* camera, int width, int height, int x, int y,
                                                            int w, int h) {
  if (!CheckCapture(camera, width, height, x, y, w, h)) return [] { return PixelImage(); };
  return impl_->Draw(*camera, width, height, x, y, w, h, Threads(), true);
}

bool RenderSystem::CheckCapture(const Camera* camera, int width, int height, int x, int y, int w, int h) {
  if (!camera) {
    Log::Error("render: RenderCamera without a camera");
    return false;
  }
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    Log::Error("render: off-screen size ", width, " x ", height, " is outside 1..8192");
    return false;
  }
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x > width - w || y > height - h) {
    Log::Error("render: the part ", w, " x ", h, " at ", x, ", ", y, " is not inside the ", width, " x ", height,
               " picture");
    return false;
  }
  return true;
}

void RenderSystem::PrepareCapture(int w, int h) {
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
    Log::Error("render: capture size ", w, " x ", h, " is outside 1..8192");
    return;
  }
  // A new surface is zero filled here, which writes its pages in.
  Impl::Shot& shot = impl_->Capture(w, h);
  // A level's picture is a few thousand vertices in some hundred draws.
  shot.record.Reserve(8192, 16384, 256);
  impl_->world.vertices.reserve(1024);
}

int RenderSystem::AddOverlay(std::function<void(DrawList&)> drawer, int order) {
  Impl& d = *impl_;
  int id = d.nextId++;
  d.overlays.push_back({id, order, d.seq++, std::move(drawer)});
  std::stable_sort(d.overlays.begin(), d.overlays.end(), [](auto& a, auto& b) { return a.order < b.order; });
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  auto& o = impl_->overlays;
  o.erase(std::remove_if(o.begin(), o.end(), [id](auto& e) { return e.id == id; }), o.end());
}

}  // namespace ib
