/*
 * Turns SVG text into a straight RGBA picture: librsvg parses it and draws through cairo into a
 * bitmap of the document's own size times `scale`, and the pixels are then converted row by row.
 * Every failure returns nullopt with a message in `error`, which must therefore not be null.
 */
#include "platform/SvgImage.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

namespace ib::render {

std::optional<PixelImage> RasteriseSvg(std::string_view svg, double scale, std::string* error) {
  GError* gerr = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &gerr);
  if (!handle) {
    *error = gerr ? gerr->message : "not an SVG document";
    // The message belongs to the GError, so it is copied into the string before this frees it.
    if (gerr) g_error_free(gerr);
    return std::nullopt;
  }
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    g_object_unref(handle);
    *error = "the SVG has no width and height";
    return std::nullopt;
  }
  int pw = static_cast<int>(std::lround(w * scale)), ph = static_cast<int>(std::lround(h * scale));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
  bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerr);
  cairo_destroy(cr);
  g_object_unref(handle);
  std::optional<PixelImage> out;
  if (!drawn) {
    *error = gerr ? gerr->message : "cannot draw the SVG";
    if (gerr) g_error_free(gerr);
  } else {
    // Cairo keeps premultiplied native-endian ARGB; pictures here are straight RGBA.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    PixelImage img(pw, ph);
    for (int y = 0; y < ph; ++y) {
      // Rows are found by the stride, as cairo may pad them beyond pw * 4 bytes.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      uint8_t* dst = &img.rgba[static_cast<size_t>(y) * pw * 4];
      for (int x = 0; x < pw; ++x, dst += 4) {
        uint32_t p = row[x];
        uint32_t a = p >> 24;
        // Divides the alpha back out, rounding to nearest: c = 64 at a = 128 gives (64 * 255 + 64)
        // / 128 = 128. Zero alpha gives black and avoids a division by zero.
        auto un = [a](uint32_t c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
        dst[0] = un((p >> 16) & 0xFF);
        dst[1] = un((p >> 8) & 0xFF);
        dst[2] = un(p & 0xFF);
        dst[3] = static_cast<uint8_t>(a);
      }
    }
    out = std::move(img);
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace ib::render
