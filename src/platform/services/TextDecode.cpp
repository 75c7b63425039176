#include "platform/TextDecode.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Log.h"

namespace ib {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// How many bytes to step over after an invalid sequence: one code unit.
size_t UnitSize(std::string_view from) { return from.substr(0, 6) == "UTF-16" || from.substr(0, 5) == "UCS-2" ? 2 : 1; }

}  // namespace

std::string ConvertToUtf8(std::string_view bytes, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Log::Error("text decoding: no converter from ", from);
    return std::string(bytes);
  }
  const size_t unit = UnitSize(from);
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ (invalid) or EINVAL (cut off at the end): mark it and go on.
    out += kReplacement;
    size_t skip = errno == EINVAL ? inLeft : std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state the converter still holds.
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, dst - buffer);
  iconv_close(cd);
  return out;
}

std::string DecodeText(std::string_view bytes) {
  std::string text;
  if (bytes.substr(0, 3) == kUtf8Bom)
    text = ConvertToUtf8(bytes.substr(3), "UTF-8");
  else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE)
    text = ConvertToUtf8(bytes.substr(2), "UTF-16LE");
  else
    text = ConvertToUtf8(bytes, "CP936");
  if (std::string_view(text).substr(0, 3) == kUtf8Bom) text.erase(0, 3);
  return text;
}

}  // namespace ib
