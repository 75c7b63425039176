#pragma once
// The render system: each frame it draws the main camera's view of the scene
// and then the registered overlays (screen-space UI) into the frame, which
// the display shows or saves. One software rasteriser draws everything, so
// the window, headless runs, screenshots and thumbnails match pixel for pixel.
//
// Overlay coordinates are pixels of the game screen (Screen::width() x
// Screen::height(), 640 x 1136), origin at the bottom left.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/Material.h"

namespace ib {

class Texture2D;
class Sprite;

/// Where a block of text sits in its rectangle (also the anchor of 3D text).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct DrawVertex {
  Vector2 position;  // screen pixels
  Vector2 uv;
  Color color = Color::white();
};

/// The type faces: DejaVu Sans for body text, a rounded face for titles and
/// numbers. Characters a face lacks (Chinese, say) come from fallback fonts.
enum class FontFace { Body, Display };

struct TextStyle {
  int fontSize = 24;  // pixels
  FontFace face = FontFace::Body;
  Color color = Color::black();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;          // break lines at the rectangle's width
  float lineSpacing = 1.0f;  // multiple of the font's line height
};

/// A screen-space list of draws for one frame; overlays append to it in order.
class DrawList {
 public:
  /// Triangles (three indices each) textured by `texture` (null: untextured)
  /// and shaded by `material` (null: vertex colour x texture).
  void Triangles(const std::vector<DrawVertex>& vertices, const std::vector<int>& indices,
                 std::shared_ptr<Texture2D> texture = nullptr, std::shared_ptr<Material> material = nullptr);
  /// A rectangle in `color`, textured over `uv` when a texture is given.
  void Quad(Rect rect, Color color, std::shared_ptr<Texture2D> texture = nullptr, Rect uv = {0, 0, 1, 1});
  /// A sprite stretched over `rect` (with `preserveAspect`, fitted and centred in it).
  void Image(Rect rect, const std::shared_ptr<Sprite>& sprite, Color color = Color::white(),
             bool preserveAspect = false);
  /// UTF-8 text laid out in `rect` (DejaVu Sans, `fontSize` pixels).
  void Text(const std::string& utf8, int fontSize, Color color, Rect rect, TextAnchor alignment = TextAnchor::UpperLeft,
            bool wrap = true);
  void Text(const std::string& utf8, Rect rect, const TextStyle& style);
  /// Limits later draws to `rect` intersected with the current clip, until the matching PopClip.
  void PushClip(Rect rect);
  void PopClip();
  /// The current clip rectangle (the whole screen when none is pushed).
  Rect clip() const;

  void Clear();
  bool empty() const { return commands_.empty(); }

  struct Command {
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<Material> material;
    Rect clip;
  };
  const std::vector<Command>& commands() const { return commands_; }
  const std::vector<DrawVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

  explicit DrawList(Rect screen = {0, 0, 640, 1136}) : screen_(screen) {}

 private:
  Rect screen_;
  std::vector<Rect> clips_;
  std::vector<Command> commands_;
  std::vector<DrawVertex> vertices_;
  std::vector<int> indices_;
};

/// Size in pixels of `utf8` laid out as DrawList::Text lays it out (wrapped
/// at `maxWidth` when that is above 0).
Vector2 MeasureText(const std::string& utf8, int fontSize, float maxWidth = 0, float lineSpacing = 1.0f,
                    FontFace face = FontFace::Body);
/// Distance between baselines of two lines at `fontSize`, in pixels.
float TextLineHeight(int fontSize, FontFace face = FontFace::Body);
/// True when the text font was found (an error is logged once when it is missing).
bool TextFontAvailable();

class RenderSystem : public EngineSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;
  int order() const override { return 1000; }
  void OnRender() override;

  /// Draws the frame now (the main camera's view, then the overlays) at the screen's size.
  void RenderFrame();
  /// The last frame drawn, straight alpha, row 0 = top.
  const PixelImage& frame();
  /// Premultiplied RGBA words of the last frame (row 0 = top), for the window's upload.
  const std::vector<uint32_t>& framePixels() const;
  int frameWidth() const;
  int frameHeight() const;
  int framesDrawn() const { return framesDrawn_; }

  /// Renders `camera`'s view of the world (no overlays) once into an off-screen image of w x h pixels.
  PixelImage RenderCamera(const Camera* camera, int width, int height);
  /// The same picture with only the drawing done now: the returned call turns
  /// it into the image and may run later on another thread.
  std::function<PixelImage()> RenderCameraLater(const Camera* camera, int width, int height);
  /// As above, keeping only the w x h part of the width x height picture whose
  /// lower-left pixel is (x, y), as PixelImage::Crop counts; only that part is drawn.
  std::function<PixelImage()> RenderCameraLater(const Camera* camera, int width, int height, int x, int y, int w,
                                                int h);
  /// Makes ready the memory a later capture of a w x h part draws with (its
  /// frame, room for its draws), so that the capture itself finds it in place.
  void PrepareCapture(int w, int h);

  /// Registers a drawer of screen-space widgets; lower `order` draws first,
  /// equal orders in registration order. Returns an id for RemoveOverlay.
  int AddOverlay(std::function<void(DrawList&)> drawer, int order = 0);
  void RemoveOverlay(int id);

  /// False: OnRender draws nothing and frames are drawn on request (headless runs).
  bool drawEveryFrame = true;
  /// The colour of the frame where no camera draws.
  Color emptyColor = Color::black();
  /// Threads that fill the world's picture (at most the machine's cores).
  /// One draws each renderer straight into the frame; more record the
  /// frame's draws and fill bands of rows side by side, to the same pixels.
  int rasterThreads = 2;

 private:
  int Threads() const;
  /// Logs what makes a capture impossible; false then.
  static bool CheckCapture(const Camera* camera, int width, int height, int x, int y, int w, int h);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int framesDrawn_ = 0;
};

}  // namespace ib
