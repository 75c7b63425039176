#pragma once
// Layout groups place the active children of a widget in a row, a column or
// a grid by rewriting the children's RectTransforms (anchors on the top-left
// corner, positions and sizes), the way authored screens expect. A size
// fitter makes a widget as large as its content wants (the content of a
// scroll view grows with its grid). Layout runs before every pointer test and
// every draw; call LayoutRebuilder::Rebuild to see the result at once.
#include <vector>

#include "platform/Engine.h"
#include "platform/Render.h"  // TextAnchor

namespace ib {

/// Inner margins in canvas units. Files write [left, right, top, bottom].
struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

/// Per-child layout wishes; sizes below 0 mean "not set".
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

class LayoutGroup : public Component {
 public:
  LayoutGroup();
  ~LayoutGroup() override;
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  /// Places the children inside this widget's current rectangle.
  virtual void SetLayout() = 0;
  /// The size this group wants along an axis (0 = x, 1 = y), in its own units.
  virtual float PreferredSize(int axis) const = 0;
  /// The active children that take part (not ignoring layout), in order.
  std::vector<GameObject*> LayoutChildren() const;

 protected:
  /// Offset from the leading edge (left or top) for content of `required`
  /// units, following childAlignment.
  float StartOffset(int axis, float required) const;
  float AlignmentOnAxis(int axis) const;
};

/// A row or a column: children one after the other with `spacing` between.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  /// true: the group sets the children's sizes on that axis (preferred size,
  /// grown by the flexible share); false: children keep their own size.
  bool childControlWidth = false, childControlHeight = false;
  /// Children share the free space on that axis (with control: they grow,
  /// without: the cells grow and the children sit in them by alignment).
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool reverseArrangement = false;

  float PreferredSize(int axis) const override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  void SetLayout() override;

 private:
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

/// Cells of `cellSize` in rows (or columns) with spacing; the count per row
/// follows the width unless a constraint fixes it.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  /// Horizontal fills a row before starting the next one.
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void SetLayout() override;
  float PreferredSize(int axis) const override;
};

/// Sizes its own widget to what its content prefers (layout group, text or image).
class ContentSizeFitter : public Component {
 public:
  ContentSizeFitter();
  ~ContentSizeFitter() override;
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
};

struct LayoutRebuilder {
  /// Fits sizes (innermost first) and then places children (outermost first)
  /// in the active subtree of `root`.
  static void Rebuild(GameObject* root);
  /// What a widget wants along an axis: layout element, layout group, text
  /// or image, else its current size.
  static float PreferredSize(const GameObject* go, int axis);
  static float MinSize(const GameObject* go, int axis);
  static float FlexibleSize(const GameObject* go, int axis);
};

}  // namespace ib
