#include "platform/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "RenderFields.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"

namespace ib {

void LineRenderer::SetPositionCount(int n) {
  if (n < 0) {
    Log::Error("line renderer '", gameObject()->Path(), "': position count ", n, " is negative; kept ",
               positionCount());
    return;
  }
  positions_.resize(static_cast<size_t>(n));
  ++positionsVersion_;
}

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("line renderer '", gameObject()->Path(), "': position index ", index, " outside 0..",
               positionCount() - 1);
    return;
  }
  positions_[static_cast<size_t>(index)] = p;
  ++positionsVersion_;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return {};
  return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& points) {
  positions_ = points;
  ++positionsVersion_;
}

namespace {

Vector2 Rotate(Vector2 v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

}  // namespace

void LineRenderer::BuildGeometry(std::vector<RenderVertex>& vs, std::vector<int>& is) const {
  Tessellate(useWorldSpace ? Affine2{} : transform()->localToWorld(), transform()->position().z, vs, is);
}

void LineRenderer::Tessellate(const Affine2& t, float z, std::vector<RenderVertex>& vs, std::vector<int>& is) const {
  vs.clear();
  is.clear();
  if (positions_.size() < 2) return;
  // Points through `t` without repeats (a zero-length segment has no direction).
  std::vector<Vector2>& p = points_;
  p.clear();
  for (const Vector3& q : positions_) {
    Vector2 w = t.Apply(q);
    if (!std::isfinite(w.x) || !std::isfinite(w.y)) return;
    if (p.empty() || (w - p.back()).sqrMagnitude() > 1e-12f) p.push_back(w);
  }
  const bool closed = loop && p.size() >= 3;
  if (closed && (p.front() - p.back()).sqrMagnitude() <= 1e-12f) p.pop_back();
  const size_t n = p.size();
  // Counts past a full circle of one-degree steps add nothing visible.
  const int corners = std::clamp(numCornerVertices, 0, 180), caps = std::clamp(numCapVertices, 0, 180);
  vs.reserve(n * static_cast<size_t>(8 + corners + 2) + static_cast<size_t>(4 * caps + 8));
  is.reserve(vs.capacity() * 2);
  auto emit = [&](Vector2 a, Color c) {
    vs.push_back({{a.x, a.y, z}, {}, c});
    return static_cast<int>(vs.size() - 1);
  };
  auto tri = [&](int a, int b, int c) { is.insert(is.end(), {a, b, c}); };
  // A fan around `centre` from offset `from` turned by `angle` in `slices` steps.
  auto fan = [&](Vector2 centre, Vector2 from, float angle, int slices, Color c) {
    int ci = emit(centre, c);
    float step = angle / static_cast<float>(slices), cs = std::cos(step), sn = std::sin(step);
    Vector2 off = from;
    int prev = emit(centre + off, c);
    for (int k = 0; k < slices; ++k) {
      off = Rotate(off, cs, sn);
      int cur = emit(centre + off, c);
      tri(ci, prev, cur);
      prev = cur;
    }
  };

  if (n == 1) {  // every position at one point: a dot when the ends are round
    if (caps > 0) fan(p[0], {startWidth * 0.5f, 0}, 2 * kPi, 2 * (caps + 1), startColor);
    return;
  }
  // Width and colour by distance along the line.
  size_t segs = closed ? n : n - 1;
  std::vector<float>& along = along_;
  along.assign(n + 1, 0);
  for (size_t i = 0; i < segs; ++i) along[i + 1] = along[i] + Vector2::Distance(p[i], p[(i + 1) % n]);
  float total = along[segs] > 0 ? along[segs] : 1;
  auto halfWidth = [&](size_t i) { return 0.5f * Mathf::LerpUnclamped(startWidth, endWidth, along[i] / total); };
  auto colour = [&](size_t i) { return Color::Lerp(startColor, endColor, along[i] / total); };
  auto dir = [&](size_t s) { return (p[(s + 1) % n] - p[s]).normalized(); };
  auto left = [](Vector2 d) { return Vector2{-d.y, d.x}; };

  for (size_t s = 0; s < segs; ++s) {
    size_t a = s, b = s + 1;  // `b` indexes `along`; its point wraps for the closing segment
    Vector2 nrm = left(dir(s));
    Vector2 pa = p[a], pb = p[b % n];
    float ha = halfWidth(a), hb = halfWidth(b);
    Color ca = colour(a), cb = colour(b);
    int i0 = emit(pa + nrm * ha, ca), i1 = emit(pa - nrm * ha, ca);
    int i2 = emit(pb - nrm * hb, cb), i3 = emit(pb + nrm * hb, cb);
    tri(i0, i1, i2);
    tri(i0, i2, i3);
  }
  // Joins: fill the outer side of every bend.
  size_t firstJoin = closed ? 0 : 1, lastJoin = closed ? n : n - 1;
  for (size_t i = firstJoin; i < lastJoin; ++i) {
    Vector2 d0 = dir((i + n - 1) % n), d1 = dir(i);
    float cross = d0.x * d1.y - d0.y * d1.x, dot = Vector2::Dot(d0, d1);
    if (std::fabs(cross) < 1e-6f && dot > 0) continue;  // straight on
    float turn = std::atan2(cross, dot);
    float sgn = cross > 0 ? -1.0f : 1.0f;  // the outer side is opposite the turn
    float h = halfWidth(i);
    Color c = colour(i);
    Vector2 a = left(d0) * (sgn * h), b = left(d1) * (sgn * h);
    if (corners > 0) {
      // Gentle bends need fewer slices to look round: one per 22.5 degrees, at most corners + 1.
      int slices = std::min(corners + 1, 1 + static_cast<int>(std::fabs(turn) / (kPi / 8)));
      fan(p[i], a, turn, slices, c);
    } else {
      float half = std::cos(turn * 0.5f);
      int ci = emit(p[i], c), ai = emit(p[i] + a, c), bi = emit(p[i] + b, c);
      if (half > 0.25f) {  // mitre unless it would spike
        Vector2 m = (a + b).normalized() * (h / half);
        int mi = emit(p[i] + m, c);
        tri(ci, ai, mi);
        tri(ci, mi, bi);
      } else {
        tri(ci, ai, bi);
      }
    }
  }
  // Round ends.
  if (!closed && caps > 0) {
    Vector2 d = dir(0);
    fan(p[0], left(d) * halfWidth(0), kPi, caps + 1, colour(0));
    d = dir(n - 2);
    fan(p[n - 1], left(d) * -halfWidth(n - 1), kPi, caps + 1, colour(n - 1));
  }
}

LineRenderer::Shape LineRenderer::CurrentShape() const {
  return {positionsVersion_, startWidth,     endWidth, startColor,   endColor,
          numCornerVertices, numCapVertices, loop,     useWorldSpace};
}

namespace {

bool Same(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The materials in draw order (Renderer::materialsToDraw without the list).
template <class F>
void EachMaterial(const LineRenderer& l, F&& f) {
  f(l.sharedMaterial ? l.sharedMaterial.get() : Material::Default(l.defaultShader()).get());
  for (auto& m : l.sharedMaterials)
    if (m) f(m.get());
}

// A strip of no alpha at either end draws nothing: every shader but the flat
// one multiplies by the vertex alpha (a stroke's body line is such a strip).
bool Invisible(const LineRenderer& l) {
  if (!(l.startColor.a <= 0) || !(l.endColor.a <= 0)) return false;
  bool flat = false;
  EachMaterial(l, [&](const Material* m) { flat = flat || m->shader() == ShaderKind::Flat; });
  return !flat;
}

}  // namespace

void LineRenderer::Render(RenderSink& sink) {
  if (Invisible(*this)) return;
  // Laid out afresh only when something it depends on changed: the same
  // inputs lay out the same triangles, so the picture is the fresh one.
  Shape shape = CurrentShape();
  Affine2 t = useWorldSpace ? Affine2{} : transform()->localToWorld();
  float z = worldZ();
  if (!cached_ || !(shape == shape_) || !Same(t, at_) || z != z_) {
    Tessellate(t, z, vscratch_, iscratch_);
    ++tessellations_;
    cached_ = true;
    shape_ = shape;
    at_ = t;
    z_ = z;
  }
  if (iscratch_.empty()) return;
  RenderPass pass;
  pass.vertices = vscratch_.data();
  pass.vertexCount = static_cast<int>(vscratch_.size());
  pass.indices = iscratch_.data();
  pass.indexCount = static_cast<int>(iscratch_.size());
  pass.blendOnce = true;
  EachMaterial(*this, [&](const Material* m) {
    pass.material = m;
    sink.Draw(pass);
  });
}

Rect LineRenderer::bounds() const {
  if (positions_.empty()) return {};
  Affine2 t = useWorldSpace ? Affine2{} : transform()->localToWorld();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Vector3& q : positions_) {
    Vector2 w = t.Apply(q);
    x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
  }
  float h = 0.5f * std::max(std::fabs(startWidth), std::fabs(endWidth));
  return {x0 - h, y0 - h, x1 - x0 + 2 * h, y1 - y0 + 2 * h};
}

static RegisterComponent<LineRenderer> kLineReg("LineRenderer", [](auto& f) {
  render::RendererFields(f);
  f.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  f.Field("startWidth", &LineRenderer::startWidth);
  f.Field("endWidth", &LineRenderer::endWidth);
  f.Field("startColor", &LineRenderer::startColor);
  f.Field("endColor", &LineRenderer::endColor);
  f.Field("numCornerVertices", &LineRenderer::numCornerVertices);
  f.Field("numCapVertices", &LineRenderer::numCapVertices);
  f.Enum(
      "alignment", &LineRenderer::alignment,
      {{"View", LineAlignment::View}, {"TransformZ", LineAlignment::TransformZ}, {"Local", LineAlignment::TransformZ}});
  f.Field("loop", &LineRenderer::loop);
  f.Custom(
      "positions",
      [](LineRenderer& r, const Json& j, LoadContext& ctx, std::string& err) {
        std::vector<Vector3> v;
        if (!FieldTraits<std::vector<Vector3>>::Read(j, v, ctx, err)) return false;
        r.SetPositions(v);
        return true;
      },
      [](LineRenderer& d, const LineRenderer& s) { d.SetPositions(s.GetPositions()); });
});

}  // namespace ib
