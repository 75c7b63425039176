/*
 * Checks Md5Hex against known digests, from empty input to one of 80 bytes, which is longer than
 * MD5's 64-byte block.
 */
#include "platform/Md5.h"

#include <gtest/gtest.h>

namespace ib {
namespace {

TEST(Md5Hex, KnownDigestsInUpperCaseHex) {
  // Inputs are std::string so that the last case can carry a NUL: its length of 2 is given
  // explicitly.
  const std::pair<std::string, const char*> cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {std::string("\0\xFF", 2), "D07D34EFAC6328007AD67C7E0A985E00"},  // bytes, not text
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(Md5Hex(input), digest) << input;
}

}  // namespace
}  // namespace ib
