#include "platform/ImageIO.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace ib {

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

void PixelImage::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = At(x, y);
  auto b = [](float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); };
  p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = b(c.a);
}

PixelImage PixelImage::Crop(int x, int y, int w, int h) const {
  int x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
  int x1 = std::clamp(x + std::max(w, 0), 0, width), y1 = std::clamp(y + std::max(h, 0), 0, height);
  PixelImage out(x1 - x0, y1 - y0);
  for (int yy = y0; yy < y1; ++yy) std::memcpy(out.At(0, yy - y0), At(x0, yy), static_cast<size_t>(x1 - x0) * 4);
  return out;
}

namespace {

// An SDL stream that writes into a string, so encoders never touch a file.
struct StringSink {
  std::string* out;
  size_t pos = 0;
};

SDL_RWops* OpenStringSink(StringSink* sink) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = sink;
  rw->size = [](SDL_RWops* c) -> Sint64 {
    return static_cast<Sint64>(static_cast<StringSink*>(c->hidden.unknown.data1)->out->size());
  };
  rw->seek = [](SDL_RWops* c, Sint64 off, int whence) -> Sint64 {
    auto* s = static_cast<StringSink*>(c->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(s->pos)
                                          : static_cast<Sint64>(s->out->size());
    Sint64 p = base + off;
    if (p < 0) return -1;
    s->pos = static_cast<size_t>(p);
    return p;
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* ptr, size_t size, size_t num) -> size_t {
    auto* s = static_cast<StringSink*>(c->hidden.unknown.data1);
    size_t n = size * num;
    if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
    std::memcpy(s->out->data() + s->pos, ptr, n);
    s->pos += n;
    return num;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  return rw;
}

}  // namespace

std::string EncodePng(const PixelImage& image, bool withAlpha) {
  if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    Log::Error("png: cannot encode an empty or malformed image (", image.width, " x ", image.height, ")");
    return {};
  }
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!src) {
    Log::Error("png: ", SDL_GetError());
    return {};
  }
  SDL_Surface* surf = src;
  if (!withAlpha) surf = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGB24, 0);
  std::string out;
  StringSink sink{&out};
  SDL_RWops* rw = surf ? OpenStringSink(&sink) : nullptr;
  int rc = rw ? IMG_SavePNG_RW(surf, rw, 1) : -1;
  if (surf != src && surf) SDL_FreeSurface(surf);
  SDL_FreeSurface(src);
  if (rc != 0) {
    Log::Error("png: encoding failed: ", IMG_GetError());
    return {};
  }
  return out;
}

std::optional<PixelImage> DecodePng(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::nullopt;
  SDL_Surface* s = IMG_Load_RW(rw, 1);
  if (!s) return std::nullopt;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return std::nullopt;
  PixelImage img(c->w, c->h);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * c->w * 4], static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                static_cast<size_t>(c->w) * 4);
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return img;
}

bool SavePng(const PixelImage& image, const std::string& path, bool withAlpha) {
  std::string bytes = EncodePng(image, withAlpha);
  if (bytes.empty()) return false;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wb");
  if (!rw) {
    Log::Error("png: cannot write '", path, "': ", SDL_GetError());
    return false;
  }
  bool ok = SDL_RWwrite(rw, bytes.data(), 1, bytes.size()) == bytes.size();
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
  std::string bytes(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  size_t got = n > 0 ? SDL_RWread(rw, bytes.data(), 1, bytes.size()) : 0;
  SDL_RWclose(rw);
  bytes.resize(got);
  auto img = DecodePng(bytes);
  if (!img) Log::Error("png: '", path, "' is not an image");
  return img;
}

}  // namespace ib
