#pragma once
// The two drawn-in-code looks: a character's face and a glass pane. Each is
// derived once a draw from its material's parameters, then evaluated per
// pixel over the quad's 0..1 square.
#include <vector>

#include "platform/Material.h"

namespace ib::raster {

/// The face's features after blending the expression weights.
struct FaceLook {
  // Eye shape weights: round dot, happy arc, squeezed arc, crossed, slanted line.
  float eyeDot = 1, eyeArcUp = 0, eyeArcDown = 0, eyeCross = 0, eyeSlant = 0;
  float eyeSize = 1, eyeOpen = 1;
  float mouthCurve = 0.35f, mouthOpen = 0, mouthLift = 0, mouthWidth = 0.14f, mouthWave = 0;
  static constexpr int kLip = 16;
  float upper[kLip][2], lower[kLip][2];  // the lips' outlines, left to right
  float tears = 0, cheeks = 0;
  float ink[4], mouth[4], tear[4], cheek[4];  // premultiplied
};
FaceLook MakeFaceLook(const Material& m);
/// Premultiplied colour of the face at `p` (0..1 square); `pix` is one screen pixel in square units.
void ShadeFace(const FaceLook& f, float px, float py, float pix, float out[4]);

struct GlassLook {
  float tint[4];     // premultiplied pane colour
  float crack[4];    // premultiplied crack colour
  float aspect = 1;  // pane width / height on screen
  float shine = 1, cloud = 0, stage2 = 0;
  struct Seg {
    float ax, ay, bx, by;
  };
  std::vector<Seg> segs;  // in pane units: x 0..aspect, y 0..1
  static constexpr int kGrid = 8;
  std::vector<int> cellStart, cellSegs;  // segments near each cell
  float impactX = 0, impactY = 0, impactR = 0;
};
/// Builds the pane's crack pattern for a pane of the given on-screen aspect.
void MakeGlassLook(const Material& m, float aspect, GlassLook& out);
/// Premultiplied colour of the pane at `p` (0..1 square); `pix` is one screen pixel in pane height units.
void ShadeGlass(const GlassLook& g, float px, float py, float pix, float out[4]);

}  // namespace ib::raster
