#pragma once
// Vector art (".svg") becomes the sprites the game loads: each SVG is
// rasterised to a PNG of the same name, drawn at kSvgScale pixels per SVG
// unit, with a sprite side file that keeps its size in SVG units. The drawing
// is the game's own (platform/SvgImage.h), which draws SVG read from the
// source folder.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SvgImage.h"

namespace ib::pack {

/// Pixels per SVG unit; the sprite's pixelsPerUnit is 100 times this, so
/// that one SVG unit stays one canvas unit on screen.
constexpr double kSvgScale = render::kSvgScale;

/// PNG bytes of an SVG document drawn at `scale`; nullopt with `error` set
/// when it does not parse or has no size.
std::optional<std::string> RasteriseSvg(const std::string& svg, double scale, std::string* error);

/// The sprite side file for a rasterised SVG, from its optional own side
/// file ("name.svg.json": "pivot", and "border" [left, bottom, right, top]
/// in SVG units); nullopt with `error` set when that is malformed.
std::optional<std::string> SvgSpriteSide(const std::string* svgSide, double scale, std::string* error);

/// Turns the SVG art among `files` (paths relative to `assetsDir`) into what
/// ships: "a/b.svg" (with "a/b.svg.json") is replaced by "a/b.png" and
/// "a/b.png.json", whose bytes go into `made`. False when an SVG fails, each
/// failure printed.
bool ExpandSvgFiles(const std::string& assetsDir, std::vector<std::string>& files,
                    std::map<std::string, std::string>* made);

}  // namespace ib::pack
