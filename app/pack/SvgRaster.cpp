/*
 * Replaces SVG drawings in the asset list with a PNG and a JSON side file that describes it as a
 * sprite. ExpandSvgFiles reads each drawing and its optional own side file, has RasteriseSvg
 * produce the image and SvgSpriteSide the description, and stores both in memory under their new
 * names. The two must be given the same scale, since the description turns the image's pixels back
 * into the drawing's size.
 */
#include "SvgRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/ImageIO.h"
#include "platform/SvgImage.h"

namespace ib::pack {
namespace {

bool ReadAll(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in) return false;
  *bytes = s.str();
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<std::string> RasteriseSvg(const std::string& svg, double scale, std::string* error) {
  auto image = render::RasteriseSvg(svg, scale, error);
  if (!image) return std::nullopt;
  // An empty result is how a failed encoding shows.
  std::string png = EncodePng(*image);
  if (png.empty()) {
    *error = "cannot encode the PNG";
    return std::nullopt;
  }
  return png;
}

std::optional<std::string> SvgSpriteSide(const std::string* svgSide, double scale, std::string* error) {
  // Scaling both keeps the size: at scale 2, a drawing 64 units wide becomes 128 pixels at 200 per
  // unit, 0.64 units, the same as 64 at 100.
  nlohmann::json out = {{"pixelsPerUnit", 100 * scale}};
  if (svgSide) {
    auto in = nlohmann::json::parse(*svgSide, nullptr, false);
    // Also catches text that isn't JSON, as the parser returns a discarded value for it.
    if (!in.is_object()) {
      *error = "not a JSON object";
      return std::nullopt;
    }
    for (auto& [key, v] : in.items()) {
      // Copied unscaled and unchecked, unlike the border.
      if (key == "pivot") {
        out[key] = v;
      } else if (key == "border") {
        if (!v.is_array() || v.size() != 4) {
          *error = "border: expected [left, bottom, right, top]";
          return std::nullopt;
        }
        nlohmann::json b = nlohmann::json::array();
        for (auto& e : v) {
          if (!e.is_number() || e.get<double>() < 0) {
            *error = "border: expected numbers of at least 0";
            return std::nullopt;
          }
          // Borders are given in SVG units but stored in pixels: 4 becomes 8 at scale 2.
          b.push_back(e.get<double>() * scale);
        }
        out[key] = b;
      } else {
        *error = "unknown key '" + key + "' (expected pivot, border)";
        return std::nullopt;
      }
    }
  }
  return out.dump();
}

bool ExpandSvgFiles(const std::string& assetsDir, std::vector<std::string>& files,
                    std::map<std::string, std::string>* made) {
  std::set<std::string> present(files.begin(), files.end());
  std::vector<std::string> kept;
  bool ok = true;
  for (const std::string& rel : files) {
    // Cutting the 5 characters of ".json" gives the drawing's name. A side file whose drawing
    // isn't listed goes on as an ordinary file.
    if (EndsWith(rel, ".svg.json") && present.count(rel.substr(0, rel.size() - 5))) continue;  // read with its SVG
    if (!EndsWith(rel, ".svg")) {
      kept.push_back(rel);
      continue;
    }
    std::string stem = rel.substr(0, rel.size() - 4), svg, side, error;
    bool hasSide = present.count(rel + ".json") > 0;
    if (!ReadAll(assetsDir + "/" + rel, &svg) || (hasSide && !ReadAll(assetsDir + "/" + rel + ".json", &side))) {
      std::fprintf(stderr, "inkbridge-pack: cannot read %s\n", rel.c_str());
      ok = false;
      continue;
    }
    // Either name would collide with one of the two files made below.
    if (present.count(stem + ".png") || present.count(stem + ".png.json")) {
      std::fprintf(stderr, "inkbridge-pack: %s and %s.png both make the sprite %s\n", rel.c_str(), stem.c_str(),
                   stem.c_str());
      ok = false;
      continue;
    }
    auto png = RasteriseSvg(svg, kSvgScale, &error);
    // Runs only when the image succeeded, so `error` keeps the first failure, and whether png is
    // set tells the message below which of the two files to name.
    auto json = png ? SvgSpriteSide(hasSide ? &side : nullptr, kSvgScale, &error) : std::nullopt;
    if (!png || !json) {
      std::fprintf(stderr, "inkbridge-pack: %s%s: %s\n", rel.c_str(), png ? ".json" : "", error.c_str());
      ok = false;
      continue;
    }
    (*made)[stem + ".png"] = std::move(*png);
    (*made)[stem + ".png.json"] = std::move(*json);
    kept.push_back(stem + ".png");
    kept.push_back(stem + ".png.json");
  }
  std::sort(kept.begin(), kept.end());
  // Assigned even after failures; the drawings that failed are left out.
  files = std::move(kept);
  return ok;
}

}  // namespace ib::pack
