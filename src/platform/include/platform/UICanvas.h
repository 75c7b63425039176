#pragma once
// Screen-space canvases and the rectangle layout of the widgets on them.
//
// A root canvas covers the game screen. Its units are reference pixels: the
// canvas is `referenceResolution` scaled to the screen (width and height
// blended by `matchWidthOrHeight`, or by `screenMatchMode`), so a 640 x 1136
// layout keeps its look on any screen. Every object below a canvas is laid out from its RectTransform
// (anchors, pivot, sizeDelta, anchoredPosition) inside its parent's rectangle;
// an object without a RectTransform fills its parent. The object's transform
// adds to that: localPosition offsets the pivot (in parent units), localScale
// and the z rotation act around the pivot, so move, scale and rotate tweens
// work on widgets as on any object.
//
// Draw order: root canvases by sortingOrder (higher on top; equal orders keep
// scene order), inside a canvas parents before children and siblings in order.
// The last drawn is the topmost for pointer hits.
#include <vector>

#include "platform/Engine.h"

namespace ib {

/// A root of screen widgets: draws its subtree above the world and maps
/// reference pixels to screen pixels. A canvas below another canvas is laid
/// out as a plain rectangle of its parent canvas.
class Canvas : public Component {
 public:
  enum class ScaleMode { ScaleWithScreenSize, ConstantPixelSize };
  /// How the width and height ratios make the scale: blended by
  /// `matchWidthOrHeight`; the smaller one (the canvas is at least the
  /// reference size either way, so a layout fits any aspect); the larger one.
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

  /// Higher orders draw above lower ones and take pointer hits first.
  int sortingOrder = 0;
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  /// The layout's design size in pixels.
  Vector2 referenceResolution{640, 1136};
  /// 0 scales by the width ratio, 1 by the height ratio; between blends them
  /// logarithmically (0.5 keeps the area ratio).
  float matchWidthOrHeight = 0;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  /// Screen pixels per canvas unit in ConstantPixelSize mode.
  float constantScaleFactor = 1;

  /// Screen pixels per canvas unit now (the root canvas's, for a nested one).
  float scaleFactor() const;
  /// The canvas rectangle's size in canvas units (screen size / scale).
  Vector2 size() const;
  /// True when no enabled canvas is above this one.
  bool isRootCanvas() const;
  Canvas* rootCanvas();

  /// Enabled root canvases in the scene, in draw order (bottom first).
  static std::vector<Canvas*> RootCanvases();
  /// The same into `out`, reusing its storage.
  static void RootCanvases(std::vector<Canvas*>& out);
  /// Runs every layout group and size fitter of every canvas now (the event
  /// system does this before pointer tests and the overlay before drawing).
  static void ForceUpdateCanvases();

  Canvas();
  ~Canvas() override;
  void Awake() override;
  void OnEnable() override;
};

/// Fades and locks a subtree: alpha multiplies every graphic below, a group
/// that is not interactable disables every widget below, and one that does not
/// block raycasts lets the pointer through its graphics. Nested groups
/// multiply, unless a group ignores its parents.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// The product of the alphas of the enabled groups on `go` and above.
  static float AlphaOf(const GameObject* go);
  /// False when an enabled group on `go` or above is not interactable.
  static bool InteractableAt(const GameObject* go);
  /// False when an enabled group on `go` or above does not block raycasts.
  static bool BlocksRaycastsAt(const GameObject* go);
};

/// Clips the drawing and the pointer hits of its subtree to its own rectangle
/// (the viewport of a scroll view). Rotated masks clip to their screen bounds.
class RectMask2D : public Component {};

/// Rectangle maths of widgets. All functions accept any object below a root
/// canvas; for other objects they report "not on a canvas".
struct UILayout {
  /// Where an object's rectangle is: `local` is its rectangle in its own
  /// units relative to its pivot (x, y is the lower-left corner), `toScreen`
  /// maps those units to screen pixels.
  struct Placement {
    bool onCanvas = false;
    Affine2 toScreen;
    Rect local;
  };
  static Placement Resolve(const GameObject* go);
  /// The child's placement given its parent's (layout without walking up).
  static Placement Child(const Placement& parent, const GameObject* child);
  /// The rectangle in the object's own units, relative to its pivot.
  static Rect LocalRect(const GameObject* go) { return Resolve(go).local; }
  /// The axis-aligned screen-pixel bounds of the object's rectangle.
  static Rect ScreenRect(const GameObject* go);
  /// The screen pixel at the centre of the object's rectangle.
  static Vector2 ScreenCenter(const GameObject* go);
  /// A screen pixel in the object's own units (relative to its pivot); false
  /// when the object is not on a canvas.
  static bool ScreenToLocal(const GameObject* go, Vector2 screen, Vector2& local);
  /// True when the screen pixel lies inside the object's rectangle.
  static bool Contains(const GameObject* go, Vector2 screen);
  /// The root canvas the object is drawn on, or null.
  static Canvas* CanvasOf(const GameObject* go);

  /// The object's RectTransform, made (filling its parent) when missing.
  static RectTransform& RectOf(GameObject* go);
  /// Sets the size along one axis (0 = x, 1 = y) in own units, keeping the anchors.
  static void SetSizeWithCurrentAnchors(GameObject* go, int axis, float size);
  /// Pins the object to its parent's left (axis 0) or top (axis 1) edge at
  /// `inset` units with `size`, as layout groups place their children.
  static void SetInsetAndSizeFromParentEdge(GameObject* go, int axis, float inset, float size);
};

}  // namespace ib
