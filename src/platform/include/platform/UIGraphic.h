#pragma once
// Drawn widgets: the Graphic base (colour, pointer hits), images and texts.
// Graphics add screen-pixel geometry to the overlay's DrawList, above the world.
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/UILayoutGroup.h"

namespace ib {

class Sprite;
class Graphic;

/// What a graphic needs to draw itself: its placement and the faded colour.
struct UIDrawContext {
  Affine2 toScreen;  // own units to screen pixels
  Rect local;        // own rectangle relative to the pivot
  float alpha = 1;   // canvas groups above
  DrawList* out = nullptr;
};

/// Base of every drawn widget.
class Graphic : public Component {
 public:
  Color color = Color::white();
  /// Takes pointer hits (and so blocks what lies below).
  bool raycastTarget = true;

  /// The colour multiplier that state transitions fade (not authored, not copied).
  Color tint() const;
  /// Fades the multiplier to `target` over `duration` seconds of real time
  /// (or game time when !ignoreTimeScale). Without useAlpha, alpha stays.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true, bool useAlpha = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = true);
  /// The colour drawn now: color × tint, alpha also × the canvas groups above.
  Color DrawColor(float groupAlpha) const;

  /// Builds this graphic's geometry.
  virtual void Populate(const UIDrawContext& ctx) const;
  /// Preferred size in own units along an axis (0 = none), for layout.
  virtual float PreferredSize(int axis) const { return 0; }
  /// Pointer test at a point inside the rectangle, in own units.
  virtual bool HitTest(Vector2 local, const Rect& rect) const { return true; }

 private:
  struct Fade {
    Color from, to;
    double start = 0;
    float duration = 0;
    bool unscaled = true;
  };
  Fade fade_;
  bool fadeSet_ = false;
};

/// A sprite (or a flat rectangle without one), drawn whole, partly filled,
/// or sliced (the sprite's border kept at its own size while the rest
/// stretches). One canvas unit is one sprite pixel at 100 pixels per unit.
class Image : public Graphic {
 public:
  enum class Type { Simple, Filled, Sliced };
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  std::shared_ptr<Sprite> sprite;
  /// Shown instead of `sprite` when set (level pictures set at run time; not authored).
  std::shared_ptr<Sprite> overrideSprite;
  Type type = Type::Simple;
  /// Keeps the sprite's width to height ratio inside the rectangle.
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Where the fill starts. Horizontal: 0 left, 1 right; vertical: 0 bottom,
  /// 1 top; radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;

  const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
  /// Sizes the rectangle to the sprite's own size.
  void SetNativeSize();
  void Populate(const UIDrawContext& ctx) const override;
  float PreferredSize(int axis) const override;
};

/// A text in the body or the display face: alignment, wrapping, best fit.
class Text : public Graphic {
 public:
  enum class HorizontalWrap { Wrap, Overflow };
  enum class VerticalWrap { Truncate, Overflow };

  std::string text;
  /// Size in canvas units (the glyph height of a line is about this).
  int fontSize = 14;
  FontFace font = FontFace::Body;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
  VerticalWrap verticalOverflow = VerticalWrap::Truncate;
  float lineSpacing = 1;
  /// Picks the largest size between the limits at which the text fits.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  /// Lines as laid out in a rectangle of the given size (own units).
  struct Line {
    std::string text;
    float x = 0;  // left end, from the rectangle's left edge
    float width = 0;
  };
  struct Layout {
    int fontSize = 0;  // after best fit
    float lineHeight = 0;
    float top = 0;  // first line's top, down from the rectangle's top edge
    std::vector<Line> lines;
  };
  Layout LayoutIn(Vector2 size) const;
  /// The width of the text unwrapped and the height of its lines.
  float preferredWidth() const;
  float preferredHeight() const;
  float PreferredSize(int axis) const override { return axis == 0 ? preferredWidth() : preferredHeight(); }
  void Populate(const UIDrawContext& ctx) const override;

  /// Width of a line of text at a size, in the same units as the size.
  static float MeasureWidth(const std::string& s, float size, FontFace face = FontFace::Body);
  /// Distance between lines at a size (before lineSpacing).
  static float LineHeight(float size, FontFace face = FontFace::Body);
};

}  // namespace ib
