#pragma once
// Text layout and glyph rendering over SDL_ttf with DejaVu Sans: lines are
// broken and measured here, and each laid-out line is rendered once into a
// white coverage texture, cached by size and content.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Sprite.h"

typedef struct _TTF_Font TTF_Font;

namespace ib::render {

struct TextLine {
  std::string text;
  float width = 0;
};

struct TextBlock {
  std::vector<TextLine> lines;
  float lineHeight = 0;  // baseline to baseline, spacing applied
  float fontHeight = 0;  // one line's own height
  float width = 0, height = 0;
};

class TextEngine {
 public:
  static TextEngine& Get();
  /// False (after one logged error) when the font file is missing.
  bool available();
  /// Lays out `utf8` at `size` pixels; lines break at '\n' and, when `maxWidth` > 0, at spaces (or anywhere in a word
  /// too long).
  TextBlock Layout(const std::string& utf8, int size, float maxWidth, float lineSpacing);
  /// The rendered line (white, coverage in alpha), or null for an empty line or without a font.
  std::shared_ptr<Texture2D> LineTexture(const std::string& line, int size);
  float LineHeight(int size);

 private:
  TextEngine() = default;
  ~TextEngine();
  TTF_Font* Font(int size);
  float Width(TTF_Font* f, const std::string& s);

  bool tried_ = false, ok_ = false;
  std::string path_;
  std::map<int, TTF_Font*> fonts_;
  using Key = std::string;
  std::list<std::pair<Key, std::shared_ptr<Texture2D>>> lru_;
  std::unordered_map<Key, decltype(lru_)::iterator> cache_;
  size_t cacheBytes_ = 0;
};

/// Clamps an authored font size to what the rasteriser draws.
int ClampFontSize(int size);

}  // namespace ib::render
