// Graphic base (tint fades, colours), images (simple and filled) and texts
// (line breaking, alignment, best fit).
//
// Sections: registration · Graphic · Image · Text
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ComponentRegistry.h"
#include "platform/Sprite.h"
#include "platform/UI.h"

namespace ib {

// ---- registration ----------------------------------------------------------

namespace {
// Shared by the Image and Text registrations below, so both components read the Graphic members
// under the same keys. It has to be a template because each registration lambda receives its
// visitor as auto&.
template <class F>
void GraphicFields(F& f) {
  f.Field("color", &Graphic::color);
  f.Field("raycastTarget", &Graphic::raycastTarget);
}
// Names used in files for the nine anchors. The order here carries no meaning, but LayoutIn does
// arithmetic on the enumerator's numeric value, so renumbering TextAnchor would change how texts
// align.
const std::vector<std::pair<std::string, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};
}  // namespace

static RegisterComponent<Image> kImageReg("Image", [](auto& f) {
  GraphicFields(f);
  f.Field("sprite", &Image::sprite);
  // "type" names the component in files, so files write the image's type as "imageType".
  const std::vector<std::pair<std::string, Image::Type>> types = {
      {"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}, {"Sliced", Image::Type::Sliced}};
  // Both keys write the same member and share one table, so they accept the same names.
  f.Enum("type", &Image::type, types);
  f.Enum("imageType", &Image::type, types);
  f.Field("preserveAspect", &Image::preserveAspect);
  f.Enum("fillMethod", &Image::fillMethod,
         {{"Horizontal", Image::FillMethod::Horizontal},
          {"Vertical", Image::FillMethod::Vertical},
          {"Radial360", Image::FillMethod::Radial360}});
  f.Field("fillOrigin", &Image::fillOrigin);
  f.Field("fillAmount", &Image::fillAmount);
  f.Field("fillClockwise", &Image::fillClockwise);
});

static RegisterComponent<Text> kTextReg("Text", [](auto& f) {
  GraphicFields(f);
  f.Field("text", &Text::text);
  f.Field("fontSize", &Text::fontSize);
  f.Enum("font", &Text::font, {{"Body", FontFace::Body}, {"Display", FontFace::Display}});
  f.Enum("alignment", &Text::alignment, kAnchors);
  f.Enum("horizontalOverflow", &Text::horizontalOverflow,
         {{"Wrap", Text::HorizontalWrap::Wrap}, {"Overflow", Text::HorizontalWrap::Overflow}});
  f.Enum("verticalOverflow", &Text::verticalOverflow,
         {{"Truncate", Text::VerticalWrap::Truncate}, {"Overflow", Text::VerticalWrap::Overflow}});
  f.Field("lineSpacing", &Text::lineSpacing);
  f.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
  f.Field("resizeTextMinSize", &Text::resizeTextMinSize);
  f.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
});

// ---- Graphic ---------------------------------------------------------------

namespace {
// Clock for the fades. With no current engine it returns 0, so a timed fade started and read in
// that state shows no elapsed time and stays at its starting colour.
double Now(bool unscaled) {
  Engine* e = Engine::Current();
  if (!e) return 0;
  return unscaled ? e->unscaledTimeAsDouble() : e->timeAsDouble();
}
}  // namespace

// The fade is worked out from the clock on each call; nothing is advanced per frame. A finished
// fade stays stored, which is what keeps its end colour in force. Example: alpha 1 to 0 over 2
// seconds, read after 0.5 seconds, gives t = 0.25 and alpha 0.75.
Color Graphic::tint() const {
  if (!fadeSet_) return Color::white();
  // A zero or negative duration means the target applies at once; the test also keeps the division
  // below from dividing by zero.
  if (fade_.duration <= 0) return fade_.to;
  float t = static_cast<float>((Now(fade_.unscaled) - fade_.start) / fade_.duration);
  return t >= 1 ? fade_.to : Color::Lerp(fade_.from, fade_.to, Mathf::Clamp01(t));
}

// Starts from the tint shown at this moment, so a fade that interrupts another goes on without a
// jump. tint() must be read before fade_ is overwritten, since it is computed from the old fade.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
  Color from = tint();
  Color to = target;
  // Without useAlpha the alpha still heads for the earlier fade's target, not for its momentary
  // value: interrupting an alpha fade to 0 halfway still ends at 0, only over the new duration.
  if (!useAlpha) to.a = fadeSet_ ? fade_.to.a : 1.0f;
  fade_ = {from, to, Now(ignoreTimeScale), duration, ignoreTimeScale};
  fadeSet_ = true;
}

// Counterpart of CrossFadeColor: only the target alpha is replaced, and the colour channels go on
// towards the earlier fade's target, or white when there was none. The new duration and clock
// apply to all channels.
void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  Color from = tint();
  Color to = fadeSet_ ? fade_.to : Color::white();
  to.a = alpha;
  fade_ = {from, to, Now(ignoreTimeScale), duration, ignoreTimeScale};
  fadeSet_ = true;
}

// Alpha is the product of three factors: own alpha 0.8, tint alpha 0.5 and group alpha 0.5 give
// 0.2. The group factor leaves red, green and blue alone.
Color Graphic::DrawColor(float groupAlpha) const {
  Color c = color * tint();
  c.a *= groupAlpha;
  return c;
}

void Graphic::Populate(const UIDrawContext&) const {}

// ---- Image -----------------------------------------------------------------

namespace {

// Canvas units per texture pixel of a sprite.
float UnitsPerPixel(const Sprite& s) { return 100.0f / s.pixelsPerUnit; }

}  // namespace

void Image::SetNativeSize() {
  const auto& s = activeSprite();
  if (!s) return;
  RectTransform& rt = UILayout::RectOf(gameObject());
  // With both anchors on one point the parent's size no longer contributes, so sizeDelta is the
  // size itself. A sprite 200 pixels wide at 50 pixels per unit gets 200 * 100 / 50 = 400 canvas
  // units.
  rt.anchorMax = rt.anchorMin;
  rt.sizeDelta = {s->rect.width * UnitsPerPixel(*s), s->rect.height * UnitsPerPixel(*s)};
}

float Image::PreferredSize(int axis) const {
  const auto& s = activeSprite();
  // LayoutRebuilder::PreferredSize takes 0 as no wish and goes on to the object's next graphic.
  if (!s) return 0;
  return (axis == 0 ? s->rect.width : s->rect.height) * UnitsPerPixel(*s);
}

namespace {

// Each corner goes through toScreen by itself, so a rotated or skewed canvas gives a correctly
// turned quad. Rectangles without area are dropped here, which lets EmitSliced pass on strips for
// borders of zero width.
void EmitQuad(const UIDrawContext& ctx, Rect r, Rect uv, Color c, const std::shared_ptr<Texture2D>& tex) {
  if (r.width <= 0 || r.height <= 0) return;
  std::vector<DrawVertex> v = {{ctx.toScreen.Apply({r.x, r.y}), {uv.x, uv.y}, c},
                               {ctx.toScreen.Apply({r.xMax(), r.y}), {uv.xMax(), uv.y}, c},
                               {ctx.toScreen.Apply({r.xMax(), r.yMax()}), {uv.xMax(), uv.yMax()}, c},
                               {ctx.toScreen.Apply({r.x, r.yMax()}), {uv.x, uv.yMax()}, c}};
  ctx.out->Triangles(v, {0, 1, 2, 0, 2, 3}, tex);
}

// The colour of texture pixels [x0, x1) x [y0, y1) (from the bottom) when
// they are all the same and opaque; none otherwise or when the area is empty.
std::optional<Color> UniformOpaque(const Texture2D& t, int x0, int y0, int x1, int y1) {
  // The caller derives the area from sprite and border sizes, so it is cut to the texture before
  // any pixel is read. Borders that meet or overlap leave x0 >= x1 or y0 >= y1, which counts as
  // empty.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, t.width()), y1 = std::min(y1, t.height());
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  Color first = t.GetPixel(x0, y0);
  // Testing one pixel's alpha is enough, because the loop demands that the others equal it.
  if (first.a < 1) return std::nullopt;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!(t.GetPixel(x, y) == first)) return std::nullopt;
  return first;
}

// Nine quads: corners at the border's size (shrunk evenly when the rectangle
// is smaller than the borders), edges stretched along, the middle both ways.
void EmitSliced(const UIDrawContext& ctx, Rect r, const Sprite& s, Color c) {
  float k = UnitsPerPixel(s);
  float l = s.borderLeft * k, rt = s.borderRight * k, b = s.borderBottom * k, t = s.borderTop * k;
  // Each axis shrinks on its own. Borders of 30 and 10 in a width of 20 give f = 0.5, so 15 and 5,
  // and the middle column is left with no width. The second condition keeps f from dividing by
  // zero.
  if (l + rt > r.width && l + rt > 0) {
    float f = r.width / (l + rt);
    l *= f, rt *= f;
  }
  if (b + t > r.height && b + t > 0) {
    float f = r.height / (b + t);
    b *= f, t *= f;
  }
  Rect uv = s.uvRect();
  // Texture coordinates are fractions of the whole texture, not of the sprite's part of it, hence
  // the texture's size as divisor for the borders.
  float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
  // Four grid lines per axis bound the three columns and rows. The matching lines in us and vs use
  // the unshrunk borders, so a corner in a small rectangle is squeezed rather than cropped.
  float xs[4] = {r.x, r.x + l, r.xMax() - rt, r.xMax()}, ys[4] = {r.y, r.y + b, r.yMax() - t, r.yMax()};
  float us[4] = {uv.x, uv.x + s.borderLeft / tw, uv.xMax() - s.borderRight / tw, uv.xMax()};
  float vs[4] = {uv.y, uv.y + s.borderBottom / th, uv.yMax() - s.borderTop / th, uv.yMax()};
  // A plain opaque middle (panels, buttons) is filled flat: the same colour
  // without sampling the texture for every pixel of a large rectangle.
  std::optional<Color> middle =
      UniformOpaque(*s.texture, static_cast<int>(s.rect.x + s.borderLeft), static_cast<int>(s.rect.y + s.borderBottom),
                    static_cast<int>(s.rect.xMax() - s.borderRight), static_cast<int>(s.rect.yMax() - s.borderTop));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      Rect quv{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
      // The product of tint and texture colour is what sampling would give, so the null texture
      // changes nothing visible. Alpha is c.a alone because UniformOpaque returns only colours of
      // full alpha.
      if (i == 1 && j == 1 && middle)
        EmitQuad(ctx, q, quv, {c.r * middle->r, c.g * middle->g, c.b * middle->b, c.a}, nullptr);
      else
        EmitQuad(ctx, q, quv, c, s.texture);
    }
}

// A point on the edge of the square [-1, 1]^2 in direction `a` (radians).
Vector2 SquareEdge(float a) {
  // Dividing by the larger component pushes the point from the circle out to the square: 0 degrees
  // gives (1, 0) and 45 degrees gives (1, 1). The divisor is at least about 0.7, so it cannot be
  // zero.
  float c = std::cos(a), s = std::sin(a);
  float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

}  // namespace

void Image::Populate(const UIDrawContext& ctx) const {
  Color c = DrawColor(ctx.alpha);
  if (c.a <= 0) return;
  const auto& s = activeSprite();
  std::shared_ptr<Texture2D> tex = s ? s->texture : nullptr;
  // Without a sprite the texture stays null and the same paths draw a flat rectangle in the
  // image's colour, so fills work there too.
  Rect uv = s ? s->uvRect() : Rect{0, 0, 1, 1};
  Rect r = ctx.local;
  // Sliced images are left out since their middle is meant to stretch over the whole rectangle.
  // The size tests protect the two divisions that follow.
  if (preserveAspect && type != Type::Sliced && s && s->rect.width > 0 && s->rect.height > 0 && r.width > 0 &&
      r.height > 0) {
    float aspect = s->rect.width / s->rect.height;
    Vector2 pivot = gameObject()->rect() ? gameObject()->rect()->pivot : Vector2{0.5f, 0.5f};
    // The spare room is shared out by the pivot. A square sprite in a 200 x 100 rectangle becomes
    // 100 wide; pivot 0.5 moves it right by 50, pivot 0 keeps it at the left edge.
    if (r.width / r.height > aspect) {
      float w = r.height * aspect;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    } else {
      float h = r.width / aspect;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    }
  }
  // A sliced image without texture or border falls through and is drawn as one plain quad below.
  if (type == Type::Sliced && tex && s->hasBorder()) return EmitSliced(ctx, r, *s, c);
  float amount = Mathf::Clamp01(fillAmount);
  // A full fill needs no cutting, whatever the method. Together with the test for zero below, this
  // leaves the fill code with an amount strictly between 0 and 1.
  if (type != Type::Filled || amount >= 1) return EmitQuad(ctx, r, uv, c, tex);
  if (amount <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    // Rectangle and texture coordinates are cut by the same fraction, so filling uncovers the
    // picture instead of squeezing it. Origin 1 keeps the right or top edge fixed; other values
    // keep the left or bottom edge.
    Rect fr = r, fuv = uv;
    if (fillMethod == FillMethod::Horizontal) {
      fr.width *= amount;
      fuv.width *= amount;
      if (fillOrigin == 1) fr.x = r.xMax() - fr.width, fuv.x = uv.xMax() - fuv.width;
    } else {
      fr.height *= amount;
      fuv.height *= amount;
      if (fillOrigin == 1) fr.y = r.yMax() - fr.height, fuv.y = uv.yMax() - fuv.height;
    }
    return EmitQuad(ctx, fr, fuv, c, tex);
  }
  // Radial: a fan from the centre over the swept part of the rectangle, built
  // in the unit square so that the sweep is even along the edges.
  static const float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};
  // Origins 0 to 3 start at the bottom, right, top and left. Values outside that range are clamped
  // so they cannot index past the table.
  float a0 = kStart[std::clamp(fillOrigin, 0, 3)];
  // Angles grow counter-clockwise, so a clockwise sweep runs through them backwards. Multiplying
  // by dir turns an angle difference into a distance along the sweep.
  float dir = fillClockwise ? -1.0f : 1.0f;
  float sweep = 2 * kPi * amount;
  std::vector<float> angles = {a0};
  // Corners lie at 45 degrees plus quarter turns; add those the sweep passes.
  for (int k = -8; k <= 8; ++k) {
    // The range of k spans about two turns each way, enough for each start angle and direction. As
    // the sweep is shorter than a full turn, no corner can be added twice.
    float corner = kPi / 4 + static_cast<float>(k) * kPi / 2;
    float along = (corner - a0) * dir;
    if (along > 1e-5f && along < sweep - 1e-5f) angles.push_back(corner);
  }
  // The corners were found by rising angle, which is the wrong order for a clockwise sweep. The
  // start angle at index 0 stays out of the sort. Origin 2, clockwise, amount 0.25 gives 90, 45
  // and 0 degrees: the top right quarter.
  std::sort(angles.begin() + 1, angles.end(), [&](float x, float y) { return (x - a0) * dir < (y - a0) * dir; });
  angles.push_back(a0 + dir * sweep);
  // One position t in the unit square gives both the point in the rectangle and its texture
  // coordinate, so the picture stays in place as the sweep grows.
  auto vertexAt = [&](Vector2 sq) {
    Vector2 t{(sq.x + 1) * 0.5f, (sq.y + 1) * 0.5f};
    Vector2 p{r.x + r.width * t.x, r.y + r.height * t.y};
    return DrawVertex{ctx.toScreen.Apply(p), {uv.x + uv.width * t.x, uv.y + uv.height * t.y}, c};
  };
  std::vector<DrawVertex> v = {vertexAt({0, 0})};
  std::vector<int> idx;
  for (float a : angles) v.push_back(vertexAt(SquareEdge(a)));
  // Vertex 0 is the centre and the rest lie on the edge in sweep order; each neighbouring pair
  // forms a triangle with the centre.
  for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
  ctx.out->Triangles(v, idx, tex);
}

// ---- Text ------------------------------------------------------------------

float Text::MeasureWidth(const std::string& s, float size, FontFace face) {
  if (s.empty()) return 0;
  // Fonts are measured at whole sizes of at least 1, so 13.5 is measured as 14. LineHeight rounds
  // the same way, which keeps widths and heights on the same font size.
  return MeasureText(s, std::max(1, static_cast<int>(std::lround(size))), 0, 1, face).x;
}

float Text::LineHeight(float size, FontFace face) {
  return TextLineHeight(std::max(1, static_cast<int>(std::lround(size))), face);
}

namespace {

// Length in bytes of the UTF-8 sequence starting with byte `b` (1 for stray bytes).
size_t Utf8Len(unsigned char b) {
  // The leading bits tell the length: 0xE4 is 11100100, and shifted right by 4 it is 0xE, so three
  // bytes. Returning 1 for stray bytes guarantees that loops stepping by this length move forward.
  if (b < 0x80) return 1;
  if ((b >> 5) == 0x6) return 2;
  if ((b >> 4) == 0xE) return 3;
  if ((b >> 3) == 0x1E) return 4;
  return 1;
}

// Words for line breaking: runs of spaces, runs of other text, and single
// wide characters (CJK text breaks between any two characters).
std::vector<std::string> Words(const std::string& s) {
  // The pieces joined together give back the input: "go  on" becomes "go", two spaces, "on". No
  // piece is empty, so callers may look at w[0].
  std::vector<std::string> out;
  enum Kind { None, Space, Word };
  Kind last = None;
  for (size_t i = 0; i < s.size();) {
    // A sequence cut off by the end of the string is shortened to the bytes that are there.
    size_t n = std::min(Utf8Len(static_cast<unsigned char>(s[i])), s.size() - i);
    bool wide = n >= 3;  // U+0800 and up: CJK, kana, full-width forms
    Kind k = s[i] == ' ' ? Space : Word;
    if (wide || k != last || out.empty()) {
      out.push_back(s.substr(i, n));
    } else {
      out.back() += s.substr(i, n);
    }
    // Forgetting the kind after a wide character makes the next character start a piece of its
    // own, so a line can break on either side.
    last = wide ? None : k;
    i += n;
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Greedy line breaking of one paragraph at `width` (units of `size`).
void BreakParagraph(const std::string& para, float size, FontFace face, float width, std::vector<std::string>& lines) {
  std::string line;
  // Tells a line begun by a wrap from the paragraph's first line, whose leading spaces are kept as
  // an indent.
  bool wrapped = false;
  for (const std::string& w : Words(para)) {
    if (w[0] == ' ') {
      if (!(line.empty() && wrapped)) line += w;  // a wrapped line starts with its word
      continue;
    }
    std::string joined = line + w;
    // On an empty line a word is accepted without measuring; the cutting loop below deals with one
    // that is too wide.
    if (line.empty() || Text::MeasureWidth(TrimRight(joined), size, face) <= width) {
      line = std::move(joined);
    } else {
      lines.push_back(TrimRight(line));
      line = w;
      wrapped = true;
    }
    // A word wider than the line is cut between characters.
    while (Text::MeasureWidth(line, size, face) > width) {
      // At least one character is taken even when it is wider than the line, so each pass shortens
      // the line or leaves the loop.
      size_t cut = Utf8Len(static_cast<unsigned char>(line[0]));
      for (size_t i = cut; i < line.size();) {
        size_t n = Utf8Len(static_cast<unsigned char>(line[i]));
        if (Text::MeasureWidth(line.substr(0, i + n), size, face) > width) break;
        i += n;
        cut = i;
      }
      // Nothing would remain after the cut: a single character wider than the line stays as it is.
      if (cut >= line.size()) break;
      lines.push_back(line.substr(0, cut));
      // The remainder becomes the current line, and following words may still join it.
      line = line.substr(cut);
      wrapped = true;
    }
  }
  // Pushed even when empty, so a blank paragraph keeps its line.
  lines.push_back(TrimRight(line));
}

// Yields at least one line, even for empty text; "a", two newlines and "b" give three, the middle
// one empty. A width of 0 or less turns wrapping off, which preferredWidth and the word list in
// LayoutIn use.
std::vector<std::string> BreakLines(const std::string& text, float size, FontFace face, float width, bool wrap) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (wrap && width > 0)
      BreakParagraph(para, size, face, width, lines);
    else
      lines.push_back(para);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// Settles the font size first, then the lines, then how many show, and aligns last, because each
// step needs the result before it. Offsets are in canvas units: x from the left edge of the box,
// top downwards from its upper edge.
Text::Layout Text::LayoutIn(Vector2 size) const {
  Layout out;
  bool wrap = horizontalOverflow == HorizontalWrap::Wrap;
  auto linesAt = [&](int fs) { return BreakLines(text, static_cast<float>(fs), font, size.x, wrap); };
  int fs = std::max(fontSize, 1);
  std::vector<std::string> lines;
  if (resizeTextForBestFit) {
    // The largest size at which every line fits the width and all lines the height.
    // A size at which a word would be cut in two does not fit either.
    std::vector<std::string> words;
    // Only paragraph splitting is wanted here, so size 1 is arbitrary. Without wrapping the list
    // stays empty and the line widths alone decide.
    if (wrap)
      for (auto& para : BreakLines(text, 1, font, 0, false))
        for (auto& w : Words(para))
          if (w[0] != ' ') words.push_back(w);
    // A word that is too wide returns before ls is touched; the later failures leave the broken
    // lines in it. The slack of 0.01 absorbs rounding in the measured sizes.
    auto fits = [&](int s, std::vector<std::string>& ls) {
      for (auto& w : words)
        if (MeasureWidth(w, static_cast<float>(s), font) > size.x + 0.01f) return false;
      ls = linesAt(s);
      if (static_cast<float>(ls.size()) * LineHeight(static_cast<float>(s), font) * lineSpacing > size.y + 0.01f)
        return false;
      for (auto& l : ls)
        if (MeasureWidth(l, static_cast<float>(s), font) > size.x + 0.01f) return false;
      return true;
    };
    int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize);
    fs = lo;
    // The result is ignored on purpose: the minimum size is used even if it does not fit, and the
    // call is made for its lines.
    fits(lo, lines);
    while (lo < hi) {
      // Rounded up so the range shrinks each time: with lo 10 and hi 11, mid is 11, whereas
      // rounding down would give 10 and repeat forever on a fit.
      int mid = (lo + hi + 1) / 2;
      std::vector<std::string> ls;
      if (fits(mid, ls)) {
        lo = mid;
        lines = std::move(ls);
      } else {
        hi = mid - 1;
      }
    }
    fs = lo;
    // Happens when a word was too wide even at the minimum size; here it may be cut.
    if (lines.empty()) lines = linesAt(fs);
  } else {
    lines = linesAt(fs);
  }
  out.fontSize = fs;
  out.lineHeight = LineHeight(static_cast<float>(fs), font) * lineSpacing;
  // A box 50 high with lines of 20 shows floor(50.5 / 20) = 2. Lines are dropped before top is
  // computed, so alignment counts only those that show.
  if (verticalOverflow == VerticalWrap::Truncate && out.lineHeight > 0) {
    // Only whole lines show; the first line always does, so a tight box still reads.
    size_t fit = static_cast<size_t>(std::max(1.0f, std::floor((size.y + 0.5f) / out.lineHeight)));
    if (lines.size() > fit) lines.resize(fit);
  }
  // Relies on anchors being numbered row by row, three to a row: value 5 gives column factor 1
  // (right) and row factor 0.5 (middle). Lines taller than the box make the offset negative, so
  // centred text sticks out evenly.
  int a = static_cast<int>(alignment);
  float col = static_cast<float>(a % 3) * 0.5f, row = static_cast<float>(a / 3) * 0.5f;
  out.top = (size.y - static_cast<float>(lines.size()) * out.lineHeight) * row;
  for (auto& l : lines) {
    Line line;
    line.width = MeasureWidth(l, static_cast<float>(fs), font);
    line.x = (size.x - line.width) * col;
    line.text = std::move(l);
    out.lines.push_back(std::move(line));
  }
  return out;
}

float Text::preferredWidth() const {
  float w = 0;
  for (auto& l : BreakLines(text, static_cast<float>(fontSize), font, 0, false))
    w = std::max(w, MeasureWidth(l, static_cast<float>(fontSize), font));
  return w;
}

// Wrapped text is broken at the rectangle's present width, so the width has to be settled before
// the height is asked for.
float Text::preferredHeight() const {
  bool wrap = horizontalOverflow == HorizontalWrap::Wrap;
  float width = UILayout::LocalRect(gameObject()).width;
  auto lines = BreakLines(text, static_cast<float>(fontSize), font, width, wrap);
  return static_cast<float>(lines.size()) * LineHeight(static_cast<float>(fontSize), font) * lineSpacing;
}

void Text::Populate(const UIDrawContext& ctx) const {
  if (text.empty()) return;
  Color c = DrawColor(ctx.alpha);
  if (c.a <= 0) return;
  Layout lay = LayoutIn({ctx.local.width, ctx.local.height});
  const Affine2& m = ctx.toScreen;
  // The root of the determinant is the mean scale: stretching by 2 and 8 gives 4. Rotation leaves
  // it unchanged, and fabs covers mirrored transforms.
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  // Lines are broken in canvas units and only then scaled, so the breaks do not depend on the
  // screen size; the font itself is drawn at a whole pixel size.
  int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(lay.fontSize) * scale)));
  float lh = lay.lineHeight * scale;
  for (size_t i = 0; i < lay.lines.size(); ++i) {
    const Line& l = lay.lines[i];
    // Blank lines draw nothing, but i still counts them, so the lines below keep their distance.
    if (l.text.empty()) continue;
    // Texts follow their rectangle's position and scale but stay upright.
    Vector2 topLeft = m.Apply({ctx.local.x + l.x, ctx.local.yMax() - lay.top - static_cast<float>(i) * lay.lineHeight});
    // Rounding px can make the drawn text wider than its scaled layout width, so the larger of the
    // two is taken, with 2 pixels to spare.
    float w = std::max(l.width * scale, MeasureWidth(l.text, static_cast<float>(px), font)) + 2;
    TextStyle st;
    st.fontSize = px;
    st.face = font;
    st.color = c;
    st.wrap = false;
    // Screen y grows upwards here, so the rectangle's lower edge is one line height below the top.
    ctx.out->Text(l.text, Rect{topLeft.x, topLeft.y - lh, w, lh}, st);
  }
}

}  // namespace ib
