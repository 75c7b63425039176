#pragma once
// MD5 digests, used to tell whether a table's text has changed.
#include <string>
#include <string_view>

namespace ib {

/// MD5 of `bytes` as 32 upper-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace ib
