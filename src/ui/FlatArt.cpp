/*
 * Turns a coloured triangle mesh into runs of one colour and draws them run by run, either on a
 * canvas or in the world. The FlatArt constructor does the splitting and works out the frame;
 * CoverScale then fits that frame over a target area for both drawing classes. Each of these keeps
 * the last path it tried beside the picture it holds, and Refresh compares the two paths on every
 * draw, so changing `art` is enough to switch pictures. The order of the runs is the drawing
 * order, with later runs over earlier ones.
 */
#include "ui/FlatArt.h"

#include <algorithm>
#include <limits>

#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib {

namespace {

// Registration happens as a side effect of initialising this constant; the comma operator drops
// the call's result and yields true.
const bool kLoader = (Resources::RegisterLoader<FlatArt>(
                          {".mesh"},
                          [](const std::string& path, const std::string& bytes) -> std::shared_ptr<FlatArt> {
                            std::string error;
                            std::shared_ptr<Mesh> mesh = Mesh::Parse(bytes, path, error);
                            if (!mesh) {
                              Log::Error("FlatArt: ", path, ": ", error);
                              return nullptr;
                            }
                            return std::make_shared<FlatArt>(*mesh);
                          }),
                      true);

RegisterComponent<FlatPicture> pictureReg("FlatPicture", [](auto& f) {
  f.Field("art", &FlatPicture::art);
  f.Field("color", &Graphic::color);
  f.Field("raycastTarget", &Graphic::raycastTarget);
});

RegisterComponent<FlatBackdrop> backdropReg("FlatBackdrop", [](auto& f) {
  f.Field("art", &FlatBackdrop::art);
  f.Field("coverView", &FlatBackdrop::coverView);
  f.Field("sortingOrder", &Renderer::sortingOrder);
});

// Loads `path` when it differs from what `loaded` holds. A picture that does
// not load (logged by the loader) leaves the one shown before.
void Refresh(const std::string& path, std::string& loadedPath, std::shared_ptr<const FlatArt>& loaded) {
  if (path == loadedPath) return;
  // Stored before the load is tried, so a path that fails is not loaded and logged again on every
  // draw.
  loadedPath = path;
  std::shared_ptr<const FlatArt> next = path.empty() ? nullptr : FlatArt::Load(path);
  if (next || path.empty()) loaded = std::move(next);
}

}  // namespace

std::shared_ptr<const FlatArt> FlatArt::Load(const std::string& path) { return Resources::Load<FlatArt>(path); }

FlatArt::FlatArt(const Mesh& mesh) {
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  const int n = static_cast<int>(v.size());
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  // Consecutive triangles of one colour (their first corner's) make a run.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    // A triangle with an index outside the vertex list is dropped whole, which keeps the points of
    // a run a multiple of three.
    if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || t[i] >= n || t[i + 1] >= n || t[i + 2] >= n) continue;
    // The first corner decides for the whole triangle; without a colour entry it is white.
    Color c = static_cast<size_t>(t[i]) < mesh.colors.size() ? mesh.colors[t[i]] : Color::white();
    // Only neighbours in the list are merged. Red, red, blue, red gives three runs, because
    // joining the last red to the first would draw it under the blue.
    if (runs_.empty() || runs_.back().color != c) runs_.push_back({{}, c});
    for (int k = 0; k < 3; ++k) {
      Vector2 p{v[t[i + k]].x, v[t[i + k]].y};
      runs_.back().points.push_back(p);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  bounds_ = runs_.empty() ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
  // A picture that opens with a filled rectangle (its sky) is framed by it; shapes may reach past it.
  if (!runs_.empty()) {
    const auto& pts = runs_[0].points;
    // The limits start swapped, at the opposite edges of the full extent, so the run's own points
    // pull them into place.
    float a0 = x1, b0 = y1, a1 = x0, b1 = y0, area = 0;
    for (size_t i = 0; i + 2 < pts.size(); i += 3) {
      const Vector2 u = pts[i + 1] - pts[i], w = pts[i + 2] - pts[i];
      area += std::abs(u.x * w.y - u.y * w.x) / 2;
    }
    for (const Vector2& p : pts)
      a0 = std::min(a0, p.x), b0 = std::min(b0, p.y), a1 = std::max(a1, p.x), b1 = std::max(b1, p.y);
    const float box = (a1 - a0) * (b1 - b0);
    // The run counts as a rectangle when its triangles add up to its bounding box, within a
    // thousandth. Two halves of a 10 x 6 box give 30 + 30 = 60 and pass; a single one gives 30 and
    // fails.
    if (box > 0 && std::abs(area - box) <= box * 1e-3f) {
      bounds_ = Rect{a0, b0, a1 - a0, b1 - b0};
      // A translucent rectangle still frames the picture, but cannot stand in for a clear colour.
      backgroundFirst_ = runs_[0].color.a >= 1;
    }
  }
}

float FlatArt::CoverScale(float w, float h) const {
  if (bounds_.width <= 0 || bounds_.height <= 0) return 0;
  // The larger ratio wins so that neither side falls short: a 20 x 10 picture over a 10 x 10 area
  // gets max(0.5, 1) = 1 and loses half its width.
  return std::max(w / bounds_.width, h / bounds_.height);
}

// ---- on a canvas -------------------------------------------------------------

void FlatPicture::SetArt(const std::string& path) { art = path; }

void FlatPicture::Populate(const UIDrawContext& ctx) const {
  Refresh(art, loadedPath_, loaded_);
  if (!loaded_ || !ctx.out) return;
  const FlatArt& a = *loaded_;
  const float k = a.CoverScale(ctx.local.width, ctx.local.height);
  const Rect b = a.bounds();
  const Vector2 mid{ctx.local.x + ctx.local.width / 2, ctx.local.y + ctx.local.height / 2};
  const Vector2 artMid{b.x + b.width / 2, b.y + b.height / 2};
  const Color tint = DrawColor(ctx.alpha);
  // Shapes spilling past the rectangle are cut by a clip of it.
  const Vector2 lo = ctx.toScreen.Apply({ctx.local.x, ctx.local.y});
  const Vector2 hi = ctx.toScreen.Apply({ctx.local.xMax(), ctx.local.yMax()});
  // The mapping to the screen may flip an axis, so the two corners are sorted before they become a
  // rectangle.
  ctx.out->PushClip(Rect{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)});
  std::vector<DrawVertex> verts;
  std::vector<int> idx;
  for (const FlatArt::Run& r : a.runs()) {
    Color c{r.color.r * tint.r, r.color.g * tint.g, r.color.b * tint.b, r.color.a * tint.a};
    if (c.a <= 0) continue;
    verts.clear();
    idx.clear();
    for (const Vector2& p : r.points) {
      idx.push_back(static_cast<int>(verts.size()));
      // Scaling about the frame's centre keeps it on the rectangle's centre. Corners are not
      // shared between triangles, so the indices simply count up.
      verts.push_back({ctx.toScreen.Apply(mid + (p - artMid) * k), {0, 0}, c});
    }
    ctx.out->Triangles(verts, idx);
  }
  ctx.out->PopClip();
}

// ---- in the world ------------------------------------------------------------

void FlatBackdrop::SetArt(const std::string& path) {
  art = path;
  // The sky shows from the next frame's clear on, not one frame late.
  const FlatArt* a = Art();
  if (a && coverView && a->backgroundFirst() && enabled())
    if (Camera* cam = Camera::main()) cam->backgroundColor = a->runs()[0].color;
}

const FlatArt* FlatBackdrop::Art() {
  Refresh(art, loadedPath_, loaded_);
  return loaded_.get();
}

// Maps picture units to world units. Without a main camera, a covering backdrop falls back to the
// object's transform.
Affine2 FlatBackdrop::Placement(const FlatArt& a) const {
  const Rect b = a.bounds();
  const Vector2 artMid{b.x + b.width / 2, b.y + b.height / 2};
  if (coverView) {
    if (Camera* cam = Camera::main()) {
      const Rect view = cam->WorldView(Screen::width(), Screen::height());
      const float k = a.CoverScale(view.width, view.height);
      // The offset puts the scaled frame centre on the view centre: with k = 3, a frame centre at
      // 2 and a view centre at 100 it is 94, and 2 * 3 + 94 = 100.
      return Affine2{k, 0, 0, k, view.x + view.width / 2 - artMid.x * k, view.y + view.height / 2 - artMid.y * k};
    }
  }
  return transform()->localToWorld();
}

void FlatBackdrop::Render(RenderSink& sink) {
  const FlatArt* a = Art();
  if (!a) return;
  const Affine2 m = Placement(*a);
  const float z = transform()->position().z;
  size_t first = 0;
  if (coverView && a->backgroundFirst())
    if (Camera* cam = Camera::main()) {
      cam->backgroundColor = a->runs()[0].color;
      // The clear colour replaces the sky run. With no main camera `first` stays 0 and the sky is
      // drawn as an ordinary run.
      first = 1;
    }
  for (size_t i = first; i < a->runs().size(); ++i) {
    const FlatArt::Run& r = a->runs()[i];
    scratch_.clear();
    for (const Vector2& p : r.points) {
      Vector2 w = m.Apply(p);
      scratch_.push_back({{w.x, w.y, z}, {0, 0}, r.color});
    }
    // The list 0, 1, 2, ... only grows and serves every run, with indexCount limiting how much is
    // used. It must grow before its data pointer is taken, since growing can move the storage.
    if (indices_.size() < scratch_.size())
      for (int i = static_cast<int>(indices_.size()); i < static_cast<int>(scratch_.size()); ++i) indices_.push_back(i);
    RenderPass pass;
    // These pointers are good for this run only: scratch_ is refilled for the next one.
    pass.vertices = scratch_.data();
    pass.vertexCount = static_cast<int>(scratch_.size());
    pass.indices = indices_.data();
    pass.indexCount = static_cast<int>(scratch_.size());
    for (const Material* mat : materialsToDraw()) {
      pass.material = mat;
      sink.Draw(pass);
    }
  }
}

Rect FlatBackdrop::bounds() const {
  // Being const, this cannot load through Art(); the result is empty until SetArt or Render has
  // loaded a picture.
  const FlatArt* a = loaded_.get();
  if (!a) return {};
  const Affine2 m = Placement(*a);
  const Rect b = a->bounds();
  // All four corners are mapped because the object's transform may rotate the frame.
  Vector2 p[4] = {m.Apply({b.x, b.y}), m.Apply({b.xMax(), b.y}), m.Apply({b.x, b.yMax()}),
                  m.Apply({b.xMax(), b.yMax()})};
  float x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
  for (const Vector2& q : p)
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ib
