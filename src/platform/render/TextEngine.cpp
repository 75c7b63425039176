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
constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

bool FileExists(const std::string& p) { return std::ifstream(p).good(); }

// Length in bytes of the UTF-8 sequence starting with `c` (1 for stray bytes).
size_t Utf8Len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;
}

// Wide scripts break between any two characters.
bool BreaksAnywhere(const std::string& s, size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0xE2 && Utf8Len(s[i]) >= 3;
}

}  // namespace

int ClampFontSize(int size) { return std::clamp(size, 1, 400); }

TextEngine& TextEngine::Get() {
  static TextEngine* engine = new TextEngine();  // lives to exit: fonts may be used by late destructors
  return *engine;
}

TextEngine::~TextEngine() {
  for (auto& [s, f] : fonts_) TTF_CloseFont(f);
}

bool TextEngine::available() {
  if (tried_) return ok_;
  tried_ = true;
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("IB_FONT"); env && *env) candidates.emplace_back(env);
  for (const char* p : kFontPaths) candidates.emplace_back(p);
  for (auto& c : candidates)
    if (FileExists(c)) {
      path_ = c;
      break;
    }
  if (path_.empty()) {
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

TTF_Font* TextEngine::Font(int size) {
  if (!available()) return nullptr;
  size = ClampFontSize(size);
  auto it = fonts_.find(size);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(path_.c_str(), size);
  if (!f)
    Log::Error("text: cannot open '", path_, "' at size ", size, ": ", TTF_GetError());
  else
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts_[size] = f;
  return f;
}

float TextEngine::Width(TTF_Font* f, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

float TextEngine::LineHeight(int size) {
  TTF_Font* f = Font(size);
  return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(ClampFontSize(size)) * 1.17f;
}

TextBlock TextEngine::Layout(const std::string& utf8, int size, float maxWidth, float lineSpacing) {
  TextBlock b;
  TTF_Font* f = Font(size);
  if (!f) return b;
  b.fontHeight = static_cast<float>(TTF_FontHeight(f));
  b.lineHeight = static_cast<float>(TTF_FontLineSkip(f)) * (lineSpacing > 0 ? lineSpacing : 1);
  auto push = [&](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    float w = Width(f, line);
    b.width = std::max(b.width, w);
    b.lines.push_back({std::move(line), w});
  };
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (maxWidth <= 0 || Width(f, para) <= maxWidth) {
      push(para);
    } else {
      // Greedy: take words while they fit; a word wider than the line is cut between characters.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t j = i;
        if (para[i] == ' ') {
          while (j < para.size() && para[j] == ' ') ++j;
        } else if (BreaksAnywhere(para, i)) {
          j = i + Utf8Len(para[i]);
        } else {
          while (j < para.size() && para[j] != ' ' && !BreaksAnywhere(para, j)) j += Utf8Len(para[j]);
        }
        j = std::min(j, para.size());
        std::string token = para.substr(i, j - i);
        if (Width(f, line + token) <= maxWidth) {
          line += token;
        } else if (token[0] == ' ') {
          push(line);  // a break swallows the spaces
          line.clear();
        } else if (!line.empty() && Width(f, token) <= maxWidth) {
          push(line);
          line = token;
        } else {
          for (size_t k = 0; k < token.size();) {
            size_t len = Utf8Len(token[k]);
            std::string ch = token.substr(k, len);
            if (!line.empty() && Width(f, line + ch) > maxWidth) {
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
  b.height = n ? b.lineHeight * static_cast<float>(n - 1) + b.fontHeight : 0;
  return b;
}

std::shared_ptr<Texture2D> TextEngine::LineTexture(const std::string& line, int size) {
  if (line.empty()) return nullptr;
  size = ClampFontSize(size);
  Key key = std::to_string(size) + '\n' + line;
  if (auto it = cache_.find(key); it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  TTF_Font* f = Font(size);
  if (!f) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    Log::Error("text: cannot render a line of ", line.size(), " bytes: ", TTF_GetError());
    return nullptr;
  }
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return nullptr;
  PixelImage img(c->w, c->h);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * c->w * 4], static_cast<const uint8_t*>(c->pixels) + y * c->pitch,
                static_cast<size_t>(c->w) * 4);
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  auto tex = std::make_shared<Texture2D>(std::move(img));
  tex->name = "text";
  lru_.emplace_front(key, tex);
  cache_[key] = lru_.begin();
  cacheBytes_ += tex->image().rgba.size();
  while (lru_.size() > 1 && (lru_.size() > kCacheLines || cacheBytes_ > kCacheBytes)) {
    cacheBytes_ -= lru_.back().second->image().rgba.size();
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return tex;
}

}  // namespace ib::render
