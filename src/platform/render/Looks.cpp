/*
 * Turns a material's colours and floats into a face or a glass pane and evaluates either one at a
 * single point. MakeFaceLook and MakeGlassLook do the costly work up front: blending expressions,
 * laying out lip polylines, growing cracks and sorting them into a grid. ShadeFace and ShadeGlass
 * just read that result, so a look has to be made before it is shaded. Both build shapes as
 * distances that are negative inside, turn them into coverage with Cov, and stack premultiplied
 * layers back to front with OverInto.
 */
#include "Looks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ib::raster {
namespace {

// Coverage falls from 1 half a pixel inside the edge to 0 half a pixel outside. With `pix` 0.01, d
// = -0.005 gives 1, d = 0 gives 0.5 and d = 0.0025 gives 0.25. `pix` must be above zero, which
// both shaders ensure by raising it to at least 1e-4.
inline float Cov(float d, float pix) { return std::clamp(0.5f - d / pix, 0.0f, 1.0f); }

inline float SegDist(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  // The projection is clamped to the segment, so points past an end measure to that end; a
  // zero-length segment uses t = 0 and measures to its start.
  float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

inline void Premul(Color c, float o[4]) {
  float a = std::clamp(c.a, 0.0f, 1.0f);
  o[0] = std::clamp(c.r, 0.0f, 1.0f) * a, o[1] = std::clamp(c.g, 0.0f, 1.0f) * a;
  o[2] = std::clamp(c.b, 0.0f, 1.0f) * a, o[3] = a;
}

// Puts `layer` (premultiplied) scaled by `k` over `acc`.
inline void OverInto(float acc[4], const float layer[4], float k) {
  if (k <= 0) return;
  // A layer of alpha 0.9 at k = 0.5 covers 0.45, so 0.55 of what lies below remains.
  float ia = 1 - layer[3] * k;
  for (int i = 0; i < 4; ++i) acc[i] = layer[i] * k + acc[i] * ia;
}

// Expression targets; each weight pulls the look from the previous one towards its own.
enum { kDot, kUp, kDown, kCross, kSlant, kSize, kOpen, kCurve, kMouthOpen, kLift, kWidth, kWave, kTears, kCheeks, kN };
using Look = float[kN];
// Values stand in the order of the enum above: here 0.35 is kCurve and 0.14 is kWidth. A new enum
// entry needs a value at the same place in each row, since a short row is silently filled with
// zeros.
constexpr Look kNeutral = {1, 0, 0, 0, 0, 1, 1, 0.35f, 0, 0, 0.14f, 0, 0, 0};
constexpr Look kJoy = {0, 1, 0, 0, 0, 1, 1, 1, 0.8f, 0.01f, 0.2f, 0, 0, 1};
constexpr Look kSob = {0, 0, 1, 0, 0, 1, 1, -1, 0.4f, 0.05f, 0.17f, 0, 1, 0};
constexpr Look kDaze = {0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0.16f, 1, 0, 0};
constexpr Look kSurprise = {1, 0, 0, 0, 0, 1.45f, 1, 0, 0.7f, 0.06f, 0.075f, 0, 0, 0};
constexpr Look kEffort = {0, 0, 0, 0, 1, 1, 1, -0.3f, 0.45f, 0.03f, 0.13f, 0, 0, 0};
constexpr Look kGasp = {1, 0, 0, 0, 0, 1, 0.4f, -0.5f, 0.8f, 0.05f, 0.2f, 0, 0, 0};

// Positions are in the face's unit square with y upwards. kInk is half a stroke's thickness,
// because it is subtracted from the distance to a stroke's centre line.
constexpr float kEyeY = 0.6f, kEyeDX = 0.17f, kEyeR = 0.075f, kInk = 0.016f;
constexpr float kMouthX = 0.5f, kMouthY = 0.3f;

// The mouth's middle line at t in -1..1 across its width.
float MouthBase(const FaceLook& f, float t) {
  // With a curve of 1 the corners rise by 0.036 and the middle drops by 0.024, a smile; a negative
  // curve turns it over. The wave term is zero at the centre and, but for rounding, at both
  // corners.
  return kMouthY + f.mouthCurve * 0.06f * (t * t - 0.4f) + f.mouthWave * 0.022f * std::sin(3 * 3.14159265f * t);
}

// Signed distance to one eye's ink, with (qx, qy) measured from the eye's centre. Each active
// shape adds its own distance times its weight, so an eye halfway between two shapes takes the
// mean of both distances and morphs instead of cross-fading. `side` is -1 or 1 and mirrors the
// slanted line.
float EyeDistance(const FaceLook& f, float qx, float qy, float side) {
  const float R = kEyeR;
  float sum = 0, wsum = 0;
  if (f.eyeDot > 1e-4f) {
    // The 0.004 floor on the height keeps the division below finite as the eye closes.
    float rx = R * 0.8f * f.eyeSize, ry = std::max(R * f.eyeSize * f.eyeOpen, 0.004f);
    float k = std::hypot(qx / rx, qy / ry);
    // Approximates the distance to an ellipse by scaling with its smaller radius. For a neutral
    // eye, rx is 0.06 and ry 0.075, so a point 0.09 to the side has k = 1.5 and lies about 0.03
    // outside.
    sum += f.eyeDot * (k - 1) * std::min(rx, ry);
    wsum += f.eyeDot;
  }
  if (f.eyeArcUp > 1e-4f) {
    float y = qy + 0.35f * R;
    // Above the arc's centre the nearest ink is on the half circle; below it, the nearer of the
    // two arc ends, which also rounds the stroke's tips.
    float d = y >= 0 ? std::fabs(std::hypot(qx, y) - R) : std::min(std::hypot(qx - R, y), std::hypot(qx + R, y));
    sum += f.eyeArcUp * (d - kInk);
    wsum += f.eyeArcUp;
  }
  if (f.eyeArcDown > 1e-4f) {
    float y = qy - 0.35f * R;
    float d = y <= 0 ? std::fabs(std::hypot(qx, y) - R) : std::min(std::hypot(qx - R, y), std::hypot(qx + R, y));
    sum += f.eyeArcDown * (d - kInk);
    wsum += f.eyeArcDown;
  }
  if (f.eyeCross > 1e-4f) {
    float a = 0.8f * R;
    float d = std::min(SegDist(qx, qy, -a, -a, a, a), SegDist(qx, qy, -a, a, a, -a));
    sum += f.eyeCross * (d - kInk);
    wsum += f.eyeCross;
  }
  if (f.eyeSlant > 1e-4f) {
    float d = SegDist(qx, qy, side * R, 0.45f * R, -side * R, -0.45f * R);
    sum += f.eyeSlant * (d - kInk * 1.15f);
    wsum += f.eyeSlant;
  }
  // With no active shape the distance is 1, far enough out to leave no ink at ordinary pixel
  // sizes.
  return wsum > 0 ? sum / wsum : 1.0f;
}

// Mixes the bits so that neighbouring inputs give unrelated outputs. Unsigned arithmetic wraps, so
// a seed gives the same cracks everywhere.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

FaceLook MakeFaceLook(const Material& m) {
  float w[6] = {m.GetFloat("_a_bc1"), m.GetFloat("_b_c1"), m.GetFloat("_c_d"),
                m.GetFloat("_b_e"),   m.GetFloat("_run"),  m.GetFloat("_run_2")};
  const float* targets[6] = {kJoy, kSob, kDaze, kSurprise, kEffort, kGasp};
  Look f;
  std::copy(std::begin(kNeutral), std::end(kNeutral), f);
  for (int i = 0; i < 6; ++i) {
    // The finite test comes first because clamp passes a NaN straight through, and it would then
    // spread to every feature.
    float t = std::isfinite(w[i]) ? std::clamp(w[i], 0.0f, 1.0f) : 0.0f;
    // Weights apply in turn, so their order matters: the mouth curve goes from 0.35 to 0.675 with
    // joy at 0.5, then to -0.1625 with sob at 0.5. A later weight of 1 replaces what came before
    // it.
    for (int k = 0; k < kN; ++k) f[k] += (targets[i][k] - f[k]) * t;
  }
  FaceLook out;
  out.eyeDot = f[kDot], out.eyeArcUp = f[kUp], out.eyeArcDown = f[kDown], out.eyeCross = f[kCross];
  out.eyeSlant = f[kSlant], out.eyeSize = f[kSize], out.eyeOpen = f[kOpen];
  out.mouthCurve = f[kCurve], out.mouthOpen = f[kMouthOpen], out.mouthLift = f[kLift];
  // ShadeFace divides by the mouth's width, hence the floor.
  out.mouthWidth = std::max(f[kWidth], 0.01f), out.mouthWave = f[kWave];
  // The lips as polylines, denser towards the corners where they turn fastest.
  for (int i = 0; i < FaceLook::kLip; ++i) {
    // Runs from t = -1 at the first point to 1 at the last; with 16 points the first step covers
    // only about 0.022 of t.
    float t = -std::cos(3.14159265f * static_cast<float>(i) / (FaceLook::kLip - 1));
    // `b` is a half-ellipse profile that vanishes at the corners, so both lips meet there. The max
    // keeps rounding from handing sqrt a negative number.
    float x = kMouthX + out.mouthWidth * t, base = MouthBase(out, t), b = std::sqrt(std::max(0.0f, 1 - t * t));
    out.upper[i][0] = out.lower[i][0] = x;
    out.upper[i][1] = base + out.mouthLift * b;
    out.lower[i][1] = base - out.mouthOpen * 0.12f * b;
  }
  out.tears = f[kTears], out.cheeks = f[kCheeks];
  Premul(m.GetColor("_Color", {0.13f, 0.1f, 0.1f, 1}), out.ink);
  Premul(m.GetColor("_MouthColor", {0.55f, 0.12f, 0.15f, 1}), out.mouth);
  Premul(m.GetColor("_TearColor", {0.4f, 0.75f, 1, 0.9f}), out.tear);
  Premul(m.GetColor("_CheekColor", {1, 0.45f, 0.5f, 0.55f}), out.cheek);
  return out;
}

// Layers go down in a fixed order, cheeks, mouth, tears, then ink, so the ink stays on top.
void ShadeFace(const FaceLook& f, float x, float y, float pix, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  pix = std::max(pix, 1e-4f);
  // Cheeks.
  if (f.cheeks > 1e-3f) {
    for (float side : {-1.0f, 1.0f}) {
      float qx = (x - (0.5f + side * 0.28f)) / 0.075f, qy = (y - 0.44f) / 0.05f;
      float d = (std::hypot(qx, qy) - 1) * 0.05f;
      OverInto(out, f.cheek, Cov(d, pix) * std::min(f.cheeks, 1.0f));
    }
  }
  // Mouth: the outline of both lips in ink; between them, when open, the mouth's colour.
  float inkD = 1e9f;
  {
    // The margin is wider than the ink's half thickness plus a pixel, so skipping columns beyond
    // it cannot clip the outline. There inkD keeps its huge value and adds nothing.
    const float margin = 0.03f + pix;
    float x0 = f.upper[0][0] - margin, x1 = f.upper[FaceLook::kLip - 1][0] + margin;
    if (x > x0 && x < x1) {
      for (int i = 0; i + 1 < FaceLook::kLip; ++i) {
        inkD = std::min(inkD, SegDist(x, y, f.upper[i][0], f.upper[i][1], f.upper[i + 1][0], f.upper[i + 1][1]));
        inkD = std::min(inkD, SegDist(x, y, f.lower[i][0], f.lower[i][1], f.lower[i + 1][0], f.lower[i + 1][1]));
      }
      float t = (x - kMouthX) / f.mouthWidth;
      // The bound on t also keeps the square root below real.
      if (std::fabs(t) < 1 && (f.mouthOpen > 0.01f || f.mouthLift > 0.01f)) {
        float base = MouthBase(f, t), b = std::sqrt(1 - t * t);
        // The fill fades to half coverage on the lips' centre line, where the ink drawn later
        // hides its edge.
        if (y < base + f.mouthLift * b && y > base - f.mouthOpen * 0.12f * b)
          OverInto(out, f.mouth, std::clamp(inkD / pix + 0.5f, 0.0f, 1.0f));
      }
      // Subtracted after the fill, which needs the distance to the centre line; from here on inkD
      // is a signed distance like the eyes'.
      inkD -= kInk;
    }
  }
  // Tears run from under each eye.
  if (f.tears > 1e-3f) {
    float len = 0.2f * f.tears;
    for (float side : {-1.0f, 1.0f}) {
      float tx = 0.5f + side * (kEyeDX + 0.03f), ty = kEyeY - 0.06f;
      // The smaller distance joins a strip of radius 0.02 with a drop of radius 0.032 at its lower
      // end. At full tears the run goes from y = 0.54 down to 0.34.
      float d = std::min(SegDist(x, y, tx, ty, tx, ty - len) - 0.02f, std::hypot(x - tx, y - (ty - len)) - 0.032f);
      OverInto(out, f.tear, Cov(d, pix) * std::min(1.0f, f.tears * 3));
    }
  }
  // Eyes and the mouth's outline in ink.
  float dl = EyeDistance(f, x - (0.5f - kEyeDX), y - kEyeY, -1);
  float dr = EyeDistance(f, x - (0.5f + kEyeDX), y - kEyeY, 1);
  // Taking the minimum merges eyes and mouth into one shape, so translucent ink is not laid twice
  // where they overlap.
  OverInto(out, f.ink, Cov(std::min({dl, dr, inkD}), pix));
}

// Lays out cracks in pane units, so `aspect` must be above zero. The seed fixes the pattern, and
// raising a mask that is already above zero lengthens the same cracks rather than drawing new
// ones. Random draws are consumed in sequence, so adding or reordering a rnd() call changes the
// pattern of existing seeds.
void MakeGlassLook(const Material& m, float aspect, GlassLook& g) {
  Premul(m.GetColor("_Color", {0.72f, 0.88f, 1, 0.45f}), g.tint);
  Premul(m.GetColor("_CrackColor", {1, 1, 1, 0.92f}), g.crack);
  g.aspect = aspect;
  g.shine = std::clamp(m.GetFloat("_Shine", 1), 0.0f, 4.0f);
  float m1 = std::clamp(m.GetFloat("_mask01"), 0.0f, 1.0f), m2 = std::clamp(m.GetFloat("_mask02"), 0.0f, 1.0f);
  // An infinity has already been clamped to 0 or 1, but a NaN survives clamp and is caught here.
  if (!std::isfinite(m1)) m1 = 0;
  if (!std::isfinite(m2)) m2 = 0;
  g.cloud = 0.35f * m2;
  g.stage2 = m2;
  float seedF = m.GetFloat("_CrackSeed");
  uint32_t seed = std::isfinite(seedF) ? static_cast<uint32_t>(static_cast<int32_t>(std::floor(seedF))) : 0;
  uint32_t n = 0;
  // Keeps 24 bits, which a float holds exactly, so the result is at least 0 and below 1.
  auto rnd = [&] { return static_cast<float>(Hash(seed * 7919u + 0x9e3779b9u + n++) & 0xFFFFFF) / 16777216.0f; };
  float cx = std::clamp(m.GetFloat("_CrackX", 0.5f), 0.0f, 1.0f) * aspect;
  float cy = std::clamp(m.GetFloat("_CrackY", 0.6f), 0.0f, 1.0f);
  float diag = std::hypot(aspect, 1.0f), small = std::min(aspect, 1.0f);
  g.segs.clear();
  g.impactX = cx, g.impactY = cy, g.impactR = m1 > 0 ? 0.02f * small * (0.5f + 0.5f * m1) : 0;
  // Each piece starts where the last one ended and the wobble adds up in `angle`, giving an
  // unbroken, bending line.
  auto ray = [&](float x, float y, float angle, float len, int parts, float wobble) {
    for (int i = 0; i < parts; ++i) {
      angle += (rnd() - 0.5f) * wobble;
      float nx = x + std::cos(angle) * len / static_cast<float>(parts);
      float ny = y + std::sin(angle) * len / static_cast<float>(parts);
      g.segs.push_back({x, y, nx, ny});
      x = nx, y = ny;
    }
  };
  if (m1 > 0) {
    const int rays = 7;
    for (int k = 0; k < rays; ++k) {
      // Rays sit about 51 degrees apart and shift by at most 20, so neighbours cannot swap places
      // at their start.
      float a = 6.2831853f * static_cast<float>(k) / rays + (rnd() - 0.5f) * 0.7f;
      float len = diag * (0.28f + 0.3f * rnd()) * m1;
      // The ray adds three segments from this index on; the branch leaves from where the second
      // begins, a third of the way out.
      size_t first = g.segs.size();
      ray(cx, cy, a, len, 3, 0.5f);
      // A side branch from the middle of the ray.
      const auto& mid = g.segs[first + 1];
      // `mid` refers into g.segs, which grows inside ray; its coordinates are passed by value
      // before that can move the storage.
      ray(mid.ax, mid.ay, a + (rnd() < 0.5f ? 0.6f : -0.6f), len * 0.3f, 2, 0.4f);
    }
  }
  if (m2 > 0) {
    const int ring = 9;
    float rx[ring], ry[ring];
    for (int j = 0; j < ring; ++j) {
      float a = 6.2831853f * static_cast<float>(j) / ring + (rnd() - 0.5f) * 0.3f;
      float r = small * 0.17f * (0.8f + 0.4f * rnd());
      rx[j] = cx + std::cos(a) * r, ry[j] = cy + std::sin(a) * r;
    }
    for (int j = 0; j < ring; ++j) {
      // Wraps so that the last corner joins the first and closes the ring.
      int k = (j + 1) % ring;
      g.segs.push_back({rx[j], ry[j], rx[k], ry[k]});
      float a = std::atan2(ry[j] - cy, rx[j] - cx) + (rnd() - 0.5f) * 0.5f;
      ray(rx[j], ry[j], a, diag * (0.25f + 0.35f * rnd()) * m2, 2, 0.6f);
    }
  }
  // Bucket the segments into a coarse grid over the pane.
  const int G = GlassLook::kGrid;
  // Widens each segment's box so a pixel just across a cell border still finds the crack. A crack
  // reaches 1.1 pixels from its line, so this suffices for pixels up to about 0.045 of the pane's
  // height.
  const float margin = 0.05f;
  std::vector<std::vector<int>> cells(G * G);
  for (size_t i = 0; i < g.segs.size(); ++i) {
    const auto& s = g.segs[i];
    int x0 = static_cast<int>(std::floor((std::min(s.ax, s.bx) - margin) / aspect * G));
    // With aspect 2, a segment from x = 0.5 to 0.9 lands in columns 1 to 3. Flooring matters left
    // of the pane: a plain cast would turn -0.3 into column 0.
    int x1 = static_cast<int>(std::floor((std::max(s.ax, s.bx) + margin) / aspect * G));
    int y0 = static_cast<int>(std::floor((std::min(s.ay, s.by) - margin) * G));
    int y1 = static_cast<int>(std::floor((std::max(s.ay, s.by) + margin) * G));
    for (int cyi = std::max(y0, 0); cyi <= std::min(y1, G - 1); ++cyi)
      for (int cxi = std::max(x0, 0); cxi <= std::min(x1, G - 1); ++cxi)
        cells[cyi * G + cxi].push_back(static_cast<int>(i));
  }
  // Flattens the lists so that cell c owns cellSegs from cellStart[c] up to cellStart[c + 1]; the
  // extra last entry closes the final cell.
  g.cellStart.assign(G * G + 1, 0);
  g.cellSegs.clear();
  for (int c = 0; c < G * G; ++c) {
    g.cellStart[c] = static_cast<int>(g.cellSegs.size());
    g.cellSegs.insert(g.cellSegs.end(), cells[c].begin(), cells[c].end());
  }
  g.cellStart[G * G] = static_cast<int>(g.cellSegs.size());
}

void ShadeGlass(const GlassLook& g, float x, float y, float pix, float out[4]) {
  pix = std::max(pix, 1e-4f);
  // The pane, clouding over in the second stage.
  float c[4] = {g.tint[0], g.tint[1], g.tint[2], g.tint[3]};
  if (g.cloud > 0) {
    const float white[4] = {1, 1, 1, 1};
    OverInto(c, white, g.cloud);
  }
  // Two highlight streaks and a bright rim.
  if (g.shine > 0) {
    const float white[4] = {1, 1, 1, 1};
    float t = x + 0.7f * y;
    // Negative inside a slanted band: t = 0.34 gives d1 = -0.06.
    float d1 = std::max(0.28f - t, t - 0.40f), d2 = std::max(0.46f - t, t - 0.51f);
    float hl = 0.22f * Cov(d1, pix) + 0.14f * Cov(d2, pix);
    float qx = x * g.aspect;
    float edge = std::min({qx, g.aspect - qx, y, 1 - y});
    hl += 0.25f * Cov(edge - 0.025f, pix);
    // Streak and rim can reach 0.47 together, which a shine of 4 would push to 1.88, hence the
    // cap.
    OverInto(c, white, std::min(hl * g.shine, 1.0f));
  }
  if (!g.segs.empty() || g.impactR > 0) {
    float qx = x * g.aspect, qy = y;
    // The added 0.6 pixel cancels the widening applied to cracks at the end, so the impact disc
    // keeps its radius.
    float d = g.impactR > 0 ? std::hypot(qx - g.impactX, qy - g.impactY) - g.impactR + 0.6f * pix : 1e9f;
    const int G = GlassLook::kGrid;
    // A point at x = 1 would index column 8 of 8; the clamp puts it in the last one.
    int cx = std::clamp(static_cast<int>(qx / g.aspect * G), 0, G - 1),
        cy = std::clamp(static_cast<int>(qy * G), 0, G - 1);
    int cell = cy * G + cx;
    for (int i = g.cellStart[cell]; i < g.cellStart[cell + 1]; ++i) {
      const auto& s = g.segs[g.cellSegs[i]];
      d = std::min(d, SegDist(qx, qy, s.ax, s.ay, s.bx, s.by));
    }
    OverInto(c, g.crack, Cov(d - 0.6f * pix, pix));
  }
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

}  // namespace ib::raster
