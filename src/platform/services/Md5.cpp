/*
 * Hashes a byte string with MD5 and returns the digest as 32 uppercase hex digits.
 */
#include "platform/Md5.h"

#include <md5.h>

#include <cstdint>

namespace ib {

std::string Md5Hex(std::string_view bytes) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &ctx);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out(2 * MD5_DIGEST_LENGTH, '0');
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
    // High half first: byte 0x3A gives "3A".
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace ib
