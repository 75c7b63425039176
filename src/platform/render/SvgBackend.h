#pragma once
// The SVG drawing lives in a library of its own (backends/SvgDraw.cpp), loaded
// on the first SVG: a run from the shipped bundles never loads librsvg and
// the many libraries it needs. It links nothing of ours, so what crosses is
// plain data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ib::render {

/// Straight (not premultiplied) RGBA, row 0 at the top.
struct SvgDrawing {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

class SvgBackend {
 public:
  virtual ~SvgBackend() = default;
  /// Draws the document at `scale`; false with `error` set when it does not
  /// parse, has no size or cannot be drawn.
  virtual bool Draw(std::string_view svg, double scale, SvgDrawing& out, std::string& error) const = 0;
};

}  // namespace ib::render

/// The backend library's one entry point.
extern "C" const ib::render::SvgBackend* ib_svg_backend();
