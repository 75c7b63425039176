/*
 * Holds images as rows of four-byte RGBA pixels and moves them to and from PNG. SavePng and
 * LoadPng handle only the file and leave the conversion to EncodePng and DecodePng, which work in
 * memory. Failures are reported by an empty string, an empty optional or false, not by exceptions
 * of their own.
 */
#include "platform/ImageIO.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace ib {

// Negative sizes become 0 and give an empty image. Adding 0.5 rounds to the nearest byte instead
// of cutting off, so 0.5 is stored as 128.
PixelImage::PixelImage(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<size_t>(width) * height * 4);
  auto b = [](float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); };
  uint8_t px[4] = {b(fill.r), b(fill.g), b(fill.b), b(fill.a)};
  for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], px, 4);
}

Color PixelImage::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  const uint8_t* p = At(x, y);
  constexpr float k = 1.0f / 255.0f;
  return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}

// Writes outside the image are ignored, so callers may draw across its edges.
void PixelImage::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = At(x, y);
  auto b = [](float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); };
  p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = b(c.a);
}

// The result is cut to the image, not padded: Crop(-10, 40, 30, 30) on a 100 x 50 image covers x 0
// to 20 and y 40 to 50, giving 20 x 10. The ends are added as long long because x + w could
// overflow an int.
PixelImage PixelImage::Crop(int x, int y, int w, int h) const {
  auto clip = [](long long v, int size) { return static_cast<int>(std::clamp<long long>(v, 0, size)); };
  int x0 = clip(x, width), y0 = clip(y, height);
  int x1 = clip(static_cast<long long>(x) + std::max(w, 0), width);
  int y1 = clip(static_cast<long long>(y) + std::max(h, 0), height);
  if (x1 <= x0 || y1 <= y0) return {};  // no pixels: nothing to copy from or into
  PixelImage out(x1 - x0, y1 - y0);
  for (int yy = y0; yy < y1; ++yy) std::memcpy(out.At(0, yy - y0), At(x0, yy), static_cast<size_t>(x1 - x0) * 4);
  return out;
}

std::string EncodePng(const PixelImage& image, bool withAlpha) {
  // libpng gets a bare pointer and trusts the stated size, so a buffer of another length would be
  // read past its end.
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    Log::Error("png: cannot encode an empty or malformed image (", image.width, " x ", image.height, ")");
    return {};
  }
  std::vector<uint8_t> rgb;
  const void* pixels = image.rgba.data();
  // Alpha is dropped, not blended: a translucent pixel keeps its stored colour.
  if (!withAlpha) {
    rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, j = 0; i < image.rgba.size(); i += 4, j += 3) std::memcpy(&rgb[j], &image.rgba[i], 3);
    pixels = rgb.data();
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png.flags = PNG_IMAGE_FLAG_FAST;  // thumbnails and screenshots: speed over the last few percent of size
  // One pass into a buffer of the worst-case size (asking for the size first would compress twice).
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::string out(size, '\0');
  // `size` goes in as the buffer's capacity and comes back as the length written, to which the
  // string is cut below. The row stride of 0 means tightly packed rows.
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels, 0, nullptr)) {
    Log::Error("png: encoding failed: ", png.message);
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}

std::optional<PixelImage> DecodePng(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::nullopt;
  // The 1 makes SDL_image close rw, on failure too, so it must not be closed here.
  SDL_Surface* s = IMG_Load_RW(rw, 1);
  if (!s) return std::nullopt;
  // Whatever layout the file had, this gives bytes in the order r, g, b, a that PixelImage stores.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return std::nullopt;
  PixelImage img(c->w, c->h);
  SDL_LockSurface(c);
  // Copied row by row because a surface's pitch may include padding that PixelImage does not have.
  for (int y = 0; y < c->h; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * c->w * 4], static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                static_cast<size_t>(c->w) * 4);
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return img;
}

bool SavePng(const PixelImage& image, const std::string& path, bool withAlpha) {
  // Encoded before the file is opened, so an image that cannot be encoded leaves an existing file
  // untouched.
  std::string bytes = EncodePng(image, withAlpha);
  if (bytes.empty()) return false;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wb");
  if (!rw) {
    Log::Error("png: cannot write '", path, "': ", SDL_GetError());
    return false;
  }
  bool ok = SDL_RWwrite(rw, bytes.data(), 1, bytes.size()) == bytes.size();
  // The close comes first in the condition so that it runs even after a failed write; it can
  // itself report data that did not reach the file.
  ok = SDL_RWclose(rw) == 0 && ok;
  if (!ok) Log::Error("png: writing '", path, "' failed");
  return ok;
}

std::optional<PixelImage> LoadPng(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    Log::Error("png: cannot open '", path, "'");
    return std::nullopt;
  }
  Sint64 n = SDL_RWsize(rw);
  // An unknown size is negative and leaves the buffer empty, which DecodePng rejects.
  std::string bytes(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  size_t got = n > 0 ? SDL_RWread(rw, bytes.data(), 1, bytes.size()) : 0;
  SDL_RWclose(rw);
  // A short read keeps only the bytes that arrived.
  bytes.resize(got);
  auto img = DecodePng(bytes);
  if (!img) Log::Error("png: '", path, "' is not an image");
  return img;
}

}  // namespace ib
