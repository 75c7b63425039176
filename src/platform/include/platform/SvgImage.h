#pragma once
// SVG art drawn into pixels with librsvg. Runs that read the source assets
// folder load SVG sprites through this, and the packer ships the same drawing
// as PNG (app/pack/SvgRaster.h), so both show the same pixels.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ImageIO.h"

namespace ib::render {

/// Pixels per SVG unit of a drawn SVG sprite (its pixelsPerUnit is 100 times this).
constexpr double kSvgScale = 2.0;

/// The picture of an SVG document at `scale`; nullopt with `error` set when it
/// does not parse or has no size.
std::optional<PixelImage> RasteriseSvg(std::string_view svg, double scale, std::string* error);

}  // namespace ib::render
