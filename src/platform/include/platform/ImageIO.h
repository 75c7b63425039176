#pragma once
// Pixel images in memory and their PNG form: screenshots, thumbnails,
// decoded textures. Pixels are stored as image files store them (row 0 is
// the top row); the accessors speak engine coordinates ((0, 0) is the
// bottom-left pixel), like screen positions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace ib {

/// An RGBA image, 8 bits a channel, straight (not premultiplied) alpha.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 = top

  PixelImage() = default;
  PixelImage(int w, int h, Color fill = Color::clear());
  bool empty() const { return width <= 0 || height <= 0; }
  /// The pixel at column x, row y counted from the bottom; clear outside the image.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  /// Raw bytes of the pixel at column x, row y from the bottom (no bounds check).
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
  /// The part of the image whose lower-left pixel is (x, y) (from the bottom-left), clipped to the image.
  PixelImage Crop(int x, int y, int w, int h) const;
  bool operator==(const PixelImage&) const = default;
};

/// PNG bytes of the image; `withAlpha` false writes 24-bit RGB. Empty on failure (logged).
std::string EncodePng(const PixelImage& image, bool withAlpha = true);
/// Decodes PNG (or any other format the image library reads) bytes; nothing when they are not an image.
std::optional<PixelImage> DecodePng(std::string_view bytes);
/// Writes the image as a PNG file; false (logged) when it cannot.
bool SavePng(const PixelImage& image, const std::string& path, bool withAlpha = true);
/// Reads an image file; nothing (logged) when missing or not an image.
std::optional<PixelImage> LoadPng(const std::string& path);

}  // namespace ib
