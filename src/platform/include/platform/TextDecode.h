#pragma once
// Turns the bytes of a text resource into UTF-8.
#include <string>
#include <string_view>

namespace ib {

/// Decodes authored text by its first bytes: EF BB BF is UTF-8, FF FE is
/// UTF-16 little-endian, anything else is GBK (code page 936). The result is
/// UTF-8 without a byte-order mark; invalid or cut-off sequences become
/// U+FFFD and decoding goes on.
std::string DecodeText(std::string_view bytes);

/// Converts `bytes` from the iconv encoding `from` (e.g. "UTF-16LE", "CP936")
/// to UTF-8, replacing what cannot be converted by U+FFFD.
std::string ConvertToUtf8(std::string_view bytes, const char* from);

}  // namespace ib
