/*
 * Feeds DecodeText raw bytes in several encodings and compares the UTF-8 it returns. Valid samples
 * are converted by an outside command through a temporary folder, while broken ones are spelled
 * out byte by byte with the exact place of each replacement character.
 */
#include "platform/TextDecode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TempDir.h"

namespace ib {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kText = "1\t小明的提示：画一条线\t0.5\n2\t第二行 line two\n";

// Encodes kText with the system's iconv command, so the fixtures do not
// come from the code under test.
std::string Encoded(const TempDir& dir, const char* encoding) {
  WriteFile(dir / "utf8.txt", kText);
  std::string out = dir / (std::string(encoding) + ".txt");
  std::string cmd = "iconv -f UTF-8 -t " + std::string(encoding) + " '" + (dir / "utf8.txt") + "' > '" + out + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadFile(out);
}

TEST(DecodeText, EveryEncodingTheGameShipsGivesTheSameText) {
  TempDir dir;
  std::string gbk = Encoded(dir, "GBK");
  // Naming the byte order makes iconv leave out the byte order mark, so the case table can add it
  // itself.
  std::string utf16 = Encoded(dir, "UTF-16LE");
  // If the GBK bytes equalled the UTF-8 ones, the GBK case would pass without any conversion.
  ASSERT_NE(gbk, kText);
  ASSERT_EQ(utf16.size() % 2, 0u);
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + kText},
      {"UTF-16LE with BOM", "\xFF\xFE" + utf16},
      {"GBK without BOM", gbk},
      {"plain ASCII", "id\tname\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::string want = std::string(name) == "plain ASCII" ? "id\tname\n" : kText;
    EXPECT_EQ(DecodeText(bytes), want);
  }
}

TEST(DecodeText, InvalidSequencesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // Some literals are split because a hex escape swallows every hex digit after it: "\xFFcd" would
  // be a single escape. The UTF-16 inputs give their length because they contain zero bytes, at
  // which a plain C string would end. For example, the 7 bytes of the odd case are the mark, two
  // whole characters and half of a third, which becomes one replacement.
  const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
      {"GBK with a stray byte",
       {"ab\xFF"
        "cd",
        "ab" + r + "cd"}},
      {"GBK cut after a lead byte", {"ab\xD6", "ab" + r}},
      {"UTF-8 with a broken sequence",
       {"\xEF\xBB\xBF"
        "a\xC3(b",
        "a" + r + "(b"}},
      {"UTF-16 with an odd last byte",
       {std::string("\xFF\xFE"
                    "a\0b\0c",
                    7),
        "ab" + r}},
      {"UTF-16 with a lone surrogate",
       {std::string("\xFF\xFE"
                    "a\0\x00\xD8"
                    "b\0",
                    8),
        "a" + r + "b"}},
      {"UTF-16 text starting with a BOM of its own",
       {std::string("\xFF\xFE\xFF\xFE"
                    "a\0",
                    6),
        "a"}},
      {"empty", {"", ""}},
  };
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DecodeText(c.first), c.second);
  }
}

}  // namespace
}  // namespace ib
