/*
 * Lays out UTF-8 text and renders single lines into white textures through SDL_ttf. The font files
 * are searched for once, on first need; after that each slot and size is opened on first use and
 * kept. Runs() divides a line among the fonts that have its glyphs, and both Width() and
 * LineTexture() build on it, so a line is measured with the fonts that draw it. Layout() breaks
 * text by Width(), and its lines can then go one at a time to LineTexture(), which keeps recent
 * textures in a least-recently-used cache.
 */
#include "TextEngine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/Log.h"

namespace ib::render {
namespace {

constexpr size_t kCacheLines = 1024;
constexpr size_t kCacheBytes = 32u << 20;  // rendered lines kept, at most
// Where Debian's fonts-dejavu-core, fonts-comfortaa and fonts-wqy-microhei put their files.
const std::vector<std::string> kFontPaths[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
     "/usr/local/share/fonts/DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "/usr/local/share/fonts/Comfortaa-Bold.ttf"},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/local/share/fonts/wqy-microhei.ttc"},
};
// Settable overrides of each slot's file.
constexpr const char* kFontEnv[] = {"IB_FONT", "IB_FONT_DISPLAY", "IB_FONT_CJK"};
constexpr const char* kFontPackage[] = {"fonts-dejavu-core", "fonts-comfortaa", "fonts-wqy-microhei"};

bool FileExists(const std::string& p) { return std::ifstream(p).good(); }

// Length in bytes of the UTF-8 sequence starting with `c` (1 for stray bytes).
size_t Utf8Len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;
}

// The code point at s[i] (stray bytes stand for themselves).
uint32_t DecodeAt(const std::string& s, size_t i, size_t len) {
  // Bytes pass through unsigned char first: a signed char above 0x7F would sign-extend and spoil
  // the shifts below.
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i + k])); };
  if (len == 1 || i + len > s.size()) return b(0);
  // The mask keeps the lead byte's payload bits. For C3 A9, len is 2, 0xC3 & 0x1F is 3, and (3 <<
  // 6) | 0x29 gives 0xE9.
  uint32_t cp = b(0) & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Wide scripts break between any two characters.
bool BreaksAnywhere(const std::string& s, size_t i) {
  // Lead bytes from 0xE2 up stand for U+2000 and above; three-byte scripts below that, led by 0xE0
  // or 0xE1, still break at spaces.
  return static_cast<unsigned char>(s[i]) >= 0xE2 && Utf8Len(s[i]) >= 3;
}

}  // namespace

int ClampFontSize(int size) { return std::clamp(size, 1, 400); }

TextEngine& TextEngine::Get() {
  static TextEngine* engine = new TextEngine();  // lives to exit: fonts may be used by late destructors
  return *engine;
}

TextEngine::~TextEngine() {
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

bool TextEngine::available() {
  // Success and failure are both remembered, so the search and its log messages happen once per
  // run.
  if (tried_) return ok_;
  tried_ = true;
  for (int slot = 0; slot < kSlots; ++slot) {
    std::vector<std::string> candidates;
    // An override is only the first candidate: if its file does not open, the usual places are
    // still tried.
    if (const char* env = std::getenv(kFontEnv[slot]); env && *env) candidates.emplace_back(env);
    for (const std::string& p : kFontPaths[slot]) candidates.push_back(p);
    for (auto& c : candidates)
      if (FileExists(c)) {
        paths_[slot] = c;
        break;
      }
    if (paths_[slot].empty() && slot != kBody)
      Log::Warning("text: the font ", kFontPaths[slot][0], " was not found (install ", kFontPackage[slot], " or set ",
                   kFontEnv[slot], "); its characters fall back to the body font");
  }
  if (paths_[kBody].empty()) {
    Log::Error(
        "text: the font DejaVuSans.ttf was not found (looked in /usr/share/fonts/truetype/dejavu; install the "
        "fonts-dejavu-core package or set IB_FONT to a .ttf file); text will not be drawn");
    return ok_ = false;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Error("text: cannot start the font library: ", TTF_GetError());
    return ok_ = false;
  }
  return ok_ = true;
}

const std::string& TextEngine::FontPath(int slot) {
  static const std::string none;
  available();
  return slot >= 0 && slot < kSlots ? paths_[slot] : none;
}

TTF_Font* TextEngine::Font(int slot, int size) {
  if (!available() || paths_[slot].empty()) return nullptr;
  size = ClampFontSize(size);
  auto it = fonts_.find({slot, size});
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(paths_[slot].c_str(), size);
  if (!f)
    Log::Error("text: cannot open '", paths_[slot], "' at size ", size, ": ", TTF_GetError());
  else
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so it is logged once per slot and size and not tried
  // again.
  fonts_[{slot, size}] = f;
  return f;
}

TTF_Font* TextEngine::Primary(FontFace face, int size) {
  TTF_Font* f = face == FontFace::Display ? Font(kDisplay, size) : nullptr;
  return f ? f : Font(kBody, size);
}

std::vector<TextEngine::Run> TextEngine::Runs(const std::string& line, int size, FontFace face) {
  std::vector<Run> runs;
  TTF_Font* primary = Primary(face, size);
  if (!primary) return runs;
  // Font() returns one pointer per slot and size, so equality here means that the body font is in
  // use, asked for or as the fallback for a missing display file.
  int primarySlot = primary == Font(kBody, size) ? kBody : kDisplay;
  // Both faces cover ASCII: most lines need no look-up per character.
  if (IsAscii(line)) {
    if (!line.empty()) runs.push_back({primary, primarySlot, line});
    return runs;
  }
  const int slots[3] = {primarySlot, kBody, kCjk};
  for (size_t i = 0; i < line.size();) {
    // A sequence cut off by the end of the line is shortened to the bytes that are left.
    size_t len = std::min(Utf8Len(line[i]), line.size() - i);
    uint32_t cp = DecodeAt(line, i, len);
    int slot = primarySlot;
    // Control characters have no glyph worth looking for and stay with the primary font.
    if (cp >= 0x20)
      for (int s : slots)
        if (TTF_Font* c = Font(s, size); c && TTF_GlyphIsProvided32(c, cp)) {
          slot = s;
          break;
        }
    TTF_Font* f = Font(slot, size);
    // Neighbouring characters of one font share a run, so a line in a single font stays in one
    // piece.
    if (runs.empty() || runs.back().font != f) runs.push_back({f, slot, ""});
    runs.back().text.append(line, i, len);
    i += len;
  }
  return runs;
}

float TextEngine::Width(const std::string& s, int size, FontFace face) {
  float total = 0;
  if (IsAscii(s)) {
    int w = 0, h = 0;
    TTF_Font* f = Primary(face, size);
    return f && !s.empty() && TTF_SizeUTF8(f, s.c_str(), &w, &h) == 0 ? static_cast<float>(w) : 0;
  }
  for (const Run& r : Runs(s, size, face)) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(r.font, r.text.c_str(), &w, &h) == 0) total += static_cast<float>(w);
  }
  return total;
}

float TextEngine::LineHeight(int size, FontFace face) {
  TTF_Font* f = Primary(face, size);
  // Without a font the height is estimated from the clamped size: 100 gives 117.
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(ClampFontSize(size)) * 1.17f;
}

TextBlock TextEngine::Layout(const std::string& utf8, int size, float maxWidth, float lineSpacing, FontFace face) {
  TextBlock b;
  TTF_Font* f = Primary(face, size);
  if (!f) return b;
  auto width = [&](const std::string& s) { return Width(s, size, face); };
  b.fontHeight = static_cast<float>(TTF_FontHeight(f));
  b.lineHeight = static_cast<float>(TTF_FontLineSkip(f)) * (lineSpacing > 0 ? lineSpacing : 1);
  // Trailing spaces go before measuring, so they never widen the line or the block.
  auto push = [&](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    float w = width(line);
    b.width = std::max(b.width, w);
    b.lines.push_back({std::move(line), w});
  };
  size_t start = 0;
  // The `<=` lets a last empty paragraph through: "a\n" gives two lines, and an empty text gives
  // one.
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (maxWidth <= 0 || width(para) <= maxWidth) {
      push(para);
    } else {
      // Greedy: take words while they fit; a word wider than the line is cut between characters.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        // A token is a stretch of spaces, one wide character, or a word that ends at either of
        // those; j becomes its end.
        size_t j = i;
        if (para[i] == ' ') {
          while (j < para.size() && para[j] == ' ') ++j;
        } else if (BreaksAnywhere(para, i)) {
          j = i + Utf8Len(para[i]);
        } else {
          while (j < para.size() && para[j] != ' ' && !BreaksAnywhere(para, j)) j += Utf8Len(para[j]);
        }
        // A cut-off sequence at the end can carry j past the paragraph.
        j = std::min(j, para.size());
        std::string token = para.substr(i, j - i);
        // The joined string is measured afresh, as kerning can make it differ from the sum of its
        // parts.
        if (width(line + token) <= maxWidth) {
          line += token;
        } else if (token[0] == ' ') {
          push(line);  // a break swallows the spaces
          line.clear();
        } else if (!line.empty() && width(token) <= maxWidth) {
          // With maxWidth 100, a line of 60 and a word of 50 end up here: the line is finished and
          // the word opens the next one.
          push(line);
          line = token;
        } else {
          for (size_t k = 0; k < token.size();) {
            size_t len = Utf8Len(token[k]);
            std::string ch = token.substr(k, len);
            // A character is accepted on an empty line even if it is too wide, so a very small
            // maxWidth gives one character per line and no empty lines.
            if (!line.empty() && width(line + ch) > maxWidth) {
              push(line);
              line.clear();
            }
            line += ch;
            k += len;
          }
        }
        i = j;
      }
      push(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  size_t n = b.lines.size();
  // The last line counts with its own height, not its spacing: three lines at lineHeight 20 and
  // fontHeight 18 make 2 * 20 + 18 = 58.
  b.height = n ? b.lineHeight * static_cast<float>(n - 1) + b.fontHeight : 0;
  return b;
}

std::shared_ptr<Texture2D> TextEngine::LineTexture(const std::string& line, int size, FontFace face) {
  if (line.empty()) return nullptr;
  size = ClampFontSize(size);
  // The size is clamped before it enters the key, so 400 and 500 share one texture.
  Key key = std::to_string(static_cast<int>(face)) + ' ' + std::to_string(size) + '\n' + line;
  if (auto it = cache_.find(key); it != cache_.end()) {
    // Splicing moves the node without invalidating the iterator that cache_ holds for it.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  TTF_Font* primary = Primary(face, size);
  if (!primary) return nullptr;
  // Each run is drawn in its own font and laid on the primary font's baseline.
  std::vector<Run> runs = Runs(line, size, face);
  std::vector<std::pair<SDL_Surface*, int>> parts;  // surface, top offset
  int width = 0, height = TTF_FontHeight(primary);
  for (const Run& r : runs) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(r.font, r.text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* c = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (!c) {
      Log::Error("text: cannot render a line of ", line.size(), " bytes: ", TTF_GetError());
      // Surfaces of the earlier runs are still owned here and must be freed before leaving.
      // Nothing is cached, so the next call tries again.
      for (auto& [p, y] : parts) SDL_FreeSurface(p);
      return nullptr;
    }
    // With a primary ascent of 20 and a run ascent of 24 the offset is -4: the baselines meet and
    // the run's top four rows are dropped below.
    parts.emplace_back(c, TTF_FontAscent(primary) - TTF_FontAscent(r.font));
    width += c->w;
  }
  PixelImage img(std::max(width, 1), std::max(height, 1));
  int x0 = 0;
  for (auto& [c, top] : parts) {
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y) {
      int dy = y + top;
      if (dy < 0 || dy >= img.height) continue;  // taller glyphs of a fallback font are cut at the line
      std::memcpy(&img.rgba[(static_cast<size_t>(dy) * img.width + x0) * 4],
                  static_cast<const uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(c->w) * 4);
    }
    SDL_UnlockSurface(c);
    x0 += c->w;
    SDL_FreeSurface(c);
  }
  auto tex = std::make_shared<Texture2D>(std::move(img));
  tex->name = "text";
  lru_.emplace_front(key, tex);
  cache_[key] = lru_.begin();
  cacheBytes_ += tex->image().rgba.size();
  // The newest line stays even if it alone exceeds the byte limit. Evicted textures live on for as
  // long as a caller holds them.
  while (lru_.size() > 1 && (lru_.size() > kCacheLines || cacheBytes_ > kCacheBytes)) {
    cacheBytes_ -= lru_.back().second->image().rgba.size();
    // The key is read from the list node, so the map entry must go before the node does.
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return tex;
}

}  // namespace ib::render
