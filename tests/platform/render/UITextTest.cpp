// Text layout: wrapping, alignment, truncation and best fit, measured with
// the renderer's font.
#include "UIFixture.h"
#include "platform/Render.h"

namespace ib::uitest {
namespace {

// Checks how Text breaks a string into lines, places them in a box and picks a font size. Each
// test builds a Text on the fixture's canvas, passes a box size straight to LayoutIn and reads
// back the lines and their offsets. Expected widths and line heights come from MeasureText and
// TextLineHeight, so no glyph sizes are written into the tests.
class UITextTest : public UIFixture {
 protected:
  // The default size of 30 must match the 30 passed to the measuring calls in the tests.
  Text* MakeText(const std::string& s, Vector2 size, int fontSize = 30) {
    Text* t = Box("t", canvasGo, {0, 0}, size)->AddComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    return t;
  }
  static std::vector<std::string> Lines(const Text::Layout& l) {
    std::vector<std::string> out;
    for (auto& line : l.lines) out.push_back(line.text);
    return out;
  }
};

TEST_F(UITextTest, WrapsAtSpacesNewlinesAndBetweenWideCharacters) {
  ASSERT_TRUE(TextFontAvailable());
  // The extra unit keeps rounding from wrapping a line that exactly fits.
  float w = MeasureText("one two", 30).x + 1;
  Text* t = MakeText("one two three\nfour", {w, 500});
  Text::Layout l = t->LayoutIn({w, 500});
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"one two", "three", "four"}));
  for (auto& line : l.lines) EXPECT_LE(line.width, w);
  EXPECT_FLOAT_EQ(l.lineHeight, TextLineHeight(30));

  // A word longer than the line is cut between characters.
  float narrow = MeasureText("abcd", 30).x + 1;
  auto cut = Lines(MakeText("abcdefghij", {narrow, 500})->LayoutIn({narrow, 500}));
  EXPECT_EQ(cut, (std::vector<std::string>{"abcd", "efgh", "ij"}));

  // Wide characters break anywhere, without spaces.
  const std::string ri = "\xE6\x97\xA5";  // one CJK character
  float two = MeasureText(ri + ri, 30).x + 1;
  // Five characters at two per line give 2 + 2 + 1; a cut must fall between whole UTF-8 sequences
  // of three bytes.
  auto cjk = Lines(MakeText(ri + ri + ri + ri + ri, {two, 500})->LayoutIn({two, 500}));
  EXPECT_EQ(cjk, (std::vector<std::string>{ri + ri, ri + ri, ri}));

  // Without wrapping only the newline still breaks, and the preferred width is that of the widest
  // line.
  t->horizontalOverflow = Text::HorizontalWrap::Overflow;
  EXPECT_EQ(Lines(t->LayoutIn({w, 500})), (std::vector<std::string>{"one two three", "four"}));
  EXPECT_FLOAT_EQ(t->preferredWidth(), MeasureText("one two three", 30).x);
}

TEST_F(UITextTest, AlignsAndTruncatesInItsRectangle) {
  Text* t = MakeText("ab\nabcd", {400, 300});
  float lh = TextLineHeight(30);
  t->alignment = TextAnchor::MiddleCenter;
  Text::Layout l = t->LayoutIn({400, 300});
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_NEAR(l.lines[0].x, (400 - MeasureText("ab", 30).x) / 2, 0.01f);
  // The top offset is measured down from the box's upper edge, so lower alignment below gives the
  // full 300 - 2 * lh.
  EXPECT_NEAR(l.top, (300 - 2 * lh) / 2, 0.01f);
  t->alignment = TextAnchor::LowerRight;
  l = t->LayoutIn({400, 300});
  EXPECT_NEAR(l.lines[1].x, 400 - MeasureText("abcd", 30).x, 0.01f);
  EXPECT_NEAR(l.top, 300 - 2 * lh, 0.01f);

  // Only whole lines show in a short box; overflowing boxes show all.
  EXPECT_EQ(t->LayoutIn({400, lh * 1.5f}).lines.size(), 1u);
  t->verticalOverflow = Text::VerticalWrap::Overflow;
  EXPECT_EQ(t->LayoutIn({400, lh * 1.5f}).lines.size(), 2u);
}

TEST_F(UITextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = MakeText("Congratulations", {200, 60});
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 10;
  t->resizeTextMaxSize = 60;
  Text::Layout l = t->LayoutIn({200, 60});
  // An overlong word can be cut between characters, so a single line shows that it was shrunk
  // instead.
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_GT(l.fontSize, 10);
  // Staying below 60 keeps fontSize + 1 within the allowed range, so the cap cannot explain the
  // last check.
  EXPECT_LT(l.fontSize, 60);
  EXPECT_LE(MeasureText("Congratulations", l.fontSize).x, 200);
  EXPECT_GT(MeasureText("Congratulations", l.fontSize + 1).x, 200);  // one size up would not fit

  t->text = "Hi";
  EXPECT_EQ(t->LayoutIn({200, 200}).fontSize, 60);  // capped at the maximum
  t->text = "a very long sentence that cannot fit in so small a box at any size";
  EXPECT_EQ(t->LayoutIn({40, 20}).fontSize, 10);  // never below the minimum
}

}  // namespace
}  // namespace ib::uitest
