#pragma once
// Text layout and glyph rendering over SDL_ttf: a body face (DejaVu Sans)
// and a rounded display face for titles and numbers, each backed per glyph
// by the body face and a CJK face, so that no character of a line is drawn
// as a box while one of them has it. Lines are broken and measured here, and
// each laid-out line is rendered once into a white coverage texture, cached
// by face, size and content.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Render.h"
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
  /// False (after one logged error) when the body font file is missing.
  bool available();
  /// Lays out `utf8` at `size` pixels; lines break at '\n' and, when `maxWidth` > 0, at spaces (or anywhere in a word
  /// too long).
  TextBlock Layout(const std::string& utf8, int size, float maxWidth, float lineSpacing,
                   FontFace face = FontFace::Body);
  /// The rendered line (white, coverage in alpha), or null for an empty line or without a font.
  std::shared_ptr<Texture2D> LineTexture(const std::string& line, int size, FontFace face = FontFace::Body);
  float LineHeight(int size, FontFace face = FontFace::Body);

  /// A piece of a line that one font of the chain draws.
  struct Run {
    TTF_Font* font = nullptr;
    int slot = 0;  // which file: see FontPath
    std::string text;
  };
  /// Splits a line into runs: each character goes to the first font of the
  /// face's chain that has it (the face itself when none has).
  std::vector<Run> Runs(const std::string& line, int size, FontFace face);
  /// The font file each slot of the chain uses ("" when missing): 0 body, 1 display, 2 CJK.
  const std::string& FontPath(int slot);

 private:
  TextEngine() = default;
  ~TextEngine();
  // Slots of the font files: the faces and the CJK fallback.
  enum Slot { kBody = 0, kDisplay = 1, kCjk = 2, kSlots = 3 };
  TTF_Font* Font(int slot, int size);
  /// The primary font of a face (the body font when the display file is missing).
  TTF_Font* Primary(FontFace face, int size);
  float Width(const std::string& s, int size, FontFace face);

  bool tried_ = false, ok_ = false;
  std::string paths_[kSlots];
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (slot, size)
  using Key = std::string;
  std::list<std::pair<Key, std::shared_ptr<Texture2D>>> lru_;
  std::unordered_map<Key, decltype(lru_)::iterator> cache_;
  size_t cacheBytes_ = 0;
};

/// Clamps an authored font size to what the rasteriser draws.
int ClampFontSize(int size);

}  // namespace ib::render
