#include "platform/SvgImage.h"

#include <dlfcn.h>

#include "../backends/LoadBackend.h"
#include "SvgBackend.h"
#include "platform/Log.h"

namespace ib::render {
namespace {

// Loaded once, on the first SVG; null (logged) when the library is missing.
const SvgBackend* Backend() {
  static const SvgBackend* backend = []() -> const SvgBackend* {
    std::string error;
    void* lib = backends::Open(IB_SVG_BACKEND, IB_SVG_BACKEND_NAME, error);
    if (!lib) {
      Log::Error("SVG: cannot load the drawing library ", IB_SVG_BACKEND_NAME, ": ", error);
      return nullptr;
    }
    void* entry = dlsym(lib, "ib_svg_backend");
    if (!entry) {
      Log::Error("SVG: the drawing library has no entry point: ", dlerror());
      return nullptr;
    }
    return reinterpret_cast<const SvgBackend* (*)()>(entry)();
  }();
  return backend;
}

}  // namespace

std::optional<PixelImage> RasteriseSvg(std::string_view svg, double scale, std::string* error) {
  const SvgBackend* backend = Backend();
  if (!backend) {
    *error = "no SVG drawing library";
    return std::nullopt;
  }
  SvgDrawing drawing;
  if (!backend->Draw(svg, scale, drawing, *error)) return std::nullopt;
  PixelImage img;
  img.width = drawing.width;
  img.height = drawing.height;
  img.rgba = std::move(drawing.rgba);
  return img;
}

}  // namespace ib::render
