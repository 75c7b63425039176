// Layout groups, layout elements, size fitters and the rebuild pass.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>

#include "platform/ComponentRegistry.h"
#include "platform/UI.h"

namespace ib {

/// Padding in files: [left, right, top, bottom].
template <>
struct FieldTraits<RectOffset> {
  // The value is assigned only after the numbers have been read, so a failed read leaves the old
  // padding in place. The specialisation must stand before the registrations that use a RectOffset
  // field.
  static bool Read(const Json& j, RectOffset& v, LoadContext&, std::string& err) {
    float f[4];
    if (!detail::ReadNumbers(j, f, 4, 4, err)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Four plain numbers hold no references to other objects, so there is nothing to remap.
  static void Remap(RectOffset&, const RefRemap&) {}
};

namespace {

const std::vector<std::pair<std::string, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

template <class F>
void GroupFields(F& f) {
  f.Field("padding", &LayoutGroup::padding);
  f.Enum("childAlignment", &LayoutGroup::childAlignment, kAnchors);
}
// Horizontal and vertical groups share one field list; they run the same layout code and differ
// there by vertical_.
template <class F>
void HVFields(F& f) {
  GroupFields(f);
  f.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
  f.Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
  f.Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
  f.Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
  f.Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
  f.Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

const std::vector<std::pair<std::string, ContentSizeFitter::FitMode>> kFit = {
    {"Unconstrained", ContentSizeFitter::FitMode::Unconstrained},
    {"MinSize", ContentSizeFitter::FitMode::MinSize},
    {"PreferredSize", ContentSizeFitter::FitMode::PreferredSize}};

}  // namespace

static RegisterComponent<HorizontalLayoutGroup> kHReg("HorizontalLayoutGroup", [](auto& f) { HVFields(f); });
static RegisterComponent<VerticalLayoutGroup> kVReg("VerticalLayoutGroup", [](auto& f) { HVFields(f); });
static RegisterComponent<GridLayoutGroup> kGridReg("GridLayoutGroup", [](auto& f) {
  GroupFields(f);
  f.Field("cellSize", &GridLayoutGroup::cellSize);
  f.Field("spacing", &GridLayoutGroup::spacing);
  f.Enum("startCorner", &GridLayoutGroup::startCorner,
         {{"UpperLeft", GridLayoutGroup::Corner::UpperLeft},
          {"UpperRight", GridLayoutGroup::Corner::UpperRight},
          {"LowerLeft", GridLayoutGroup::Corner::LowerLeft},
          {"LowerRight", GridLayoutGroup::Corner::LowerRight}});
  f.Enum("startAxis", &GridLayoutGroup::startAxis,
         {{"Horizontal", GridLayoutGroup::Axis::Horizontal}, {"Vertical", GridLayoutGroup::Axis::Vertical}});
  f.Enum("constraint", &GridLayoutGroup::constraint,
         {{"Flexible", GridLayoutGroup::Constraint::Flexible},
          {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
          {"FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
  f.Field("constraintCount", &GridLayoutGroup::constraintCount);
});
// In the six sizes a negative number means not set: LayoutRebuilder then looks elsewhere or uses
// its default. Zero is a real value and does override.
static RegisterComponent<LayoutElement> kElemReg("LayoutElement", [](auto& f) {
  f.Field("ignoreLayout", &LayoutElement::ignoreLayout);
  f.Field("minWidth", &LayoutElement::minWidth);
  f.Field("minHeight", &LayoutElement::minHeight);
  f.Field("preferredWidth", &LayoutElement::preferredWidth);
  f.Field("preferredHeight", &LayoutElement::preferredHeight);
  f.Field("flexibleWidth", &LayoutElement::flexibleWidth);
  f.Field("flexibleHeight", &LayoutElement::flexibleHeight);
});
static RegisterComponent<ContentSizeFitter> kFitReg("ContentSizeFitter", [](auto& f) {
  f.Enum("horizontalFit", &ContentSizeFitter::horizontalFit, kFit);
  f.Enum("verticalFit", &ContentSizeFitter::verticalFit, kFit);
});

// ---- shared ----------------------------------------------------------------

namespace {

// The first enabled component of type T on `go`, building no list.
template <class T>
T* FirstEnabled(const GameObject* go) {
  T* found = nullptr;
  // The walk goes on after a match, so the test on found is what keeps the first one.
  go->ForEachComponent<T>([&](T* t) {
    if (!found && t->enabled()) found = t;
  });
  return found;
}
LayoutElement* ElementOf(const GameObject* go) { return FirstEnabled<LayoutElement>(go); }
LayoutGroup* GroupOf(const GameObject* go) { return FirstEnabled<LayoutGroup>(go); }
float CurrentSize(const GameObject* go, int axis) {
  Rect r = UILayout::LocalRect(go);
  return axis == 0 ? r.width : r.height;
}

}  // namespace

// Children in sibling order, which is the order of arrangement. Only a child's own switch is
// tested, not its parents', and ignoreLayout counts only on an enabled element. The pointers are
// borrowed; the parent keeps ownership.
std::vector<GameObject*> LayoutGroup::LayoutChildren() const {
  std::vector<GameObject*> out;
  for (auto& ch : gameObject()->children()) {
    if (!ch->activeSelf()) continue;
    if (LayoutElement* e = ElementOf(ch.get()); e && e->ignoreLayout) continue;
    out.push_back(ch.get());
  }
  return out;
}

// Turns the anchor into a factor of 0, 0.5 or 1 per axis, relying on anchors numbered three to a
// row: value 7 gives 0.5 across and 1 down.
float LayoutGroup::AlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Takes the content's size without padding and adds the padding itself. Width 200, padding 10 left
// and 20 right, content 100: 70 are spare, so centred content starts at 10 + 35 = 45. Content that
// is too large gives a negative surplus and sticks out according to the alignment.
float LayoutGroup::StartOffset(int axis, float required) const {
  float withPadding = required + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = CurrentSize(gameObject(), axis);
  float surplus = available - withPadding;
  return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// Only an enabled LayoutElement can state a minimum; groups and graphics are not asked.
float LayoutRebuilder::MinSize(const GameObject* go, int axis) {
  if (LayoutElement* e = ElementOf(go)) {
    float v = axis == 0 ? e->minWidth : e->minHeight;
    if (v >= 0) return v;
  }
  return 0;
}

// The first source with an answer wins: the element's explicit value, then the group, then a
// graphic, then the minimum. Asking a group goes down into its children, so nested groups are
// measured recursively.
float LayoutRebuilder::PreferredSize(const GameObject* go, int axis) {
  if (LayoutElement* e = ElementOf(go)) {
    float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
    if (v >= 0) return v;
  }
  if (LayoutGroup* g = GroupOf(go)) return g->PreferredSize(axis);
  float wanted = 0;
  go->ForEachComponent<Graphic>([&](Graphic* gr) {
    // Keeps the first positive wish of an enabled graphic, not the largest; a graphic that answers
    // 0 lets the next one try.
    if (wanted <= 0 && gr->enabled()) wanted = gr->PreferredSize(axis);
  });
  if (wanted > 0) return wanted;
  return std::max(MinSize(go, axis), 0.0f);
}

float LayoutRebuilder::FlexibleSize(const GameObject* go, int axis) {
  if (LayoutElement* e = ElementOf(go)) {
    float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (v >= 0) return v;
  }
  return 0;
}

// ---- horizontal and vertical -----------------------------------------------

namespace {
// What one child asks for on one axis. The first two are lengths; flexible is a weight for sharing
// out spare room.
struct ChildSizes {
  float min, preferred, flexible;
};
}  // namespace

static ChildSizes SizesOf(const GameObject* child, int axis, bool control, bool expand) {
  ChildSizes s;
  if (control) {
    s.min = LayoutRebuilder::MinSize(child, axis);
    // Raising preferred to the minimum keeps min <= preferred, which the clamp in SetLayout needs
    // as its bounds.
    s.preferred = std::max(s.min, LayoutRebuilder::PreferredSize(child, axis));
    s.flexible = LayoutRebuilder::FlexibleSize(child, axis);
  } else {
    // A size the group does not control is taken as it stands, with no room to shrink or grow.
    s.min = s.preferred = CurrentSize(child, axis);
    s.flexible = 0;
  }
  // Expanding gives even an uncontrolled child a weight of at least 1: its cell grows, while the
  // child keeps its own size inside it.
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
  // Axis 0 is horizontal and 1 vertical, so this is true when the axis is the one the children are
  // lined up on. There sizes add up; across it the largest counts. Children of 40 and 60 with
  // spacing 10 and padding 10 in total want 120 along and 70 across.
  bool along = (axis == 1) == vertical_;
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  auto kids = LayoutChildren();
  float total = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    float p = SizesOf(kids[i], axis, control, false).preferred;
    total = along ? total + p + (i > 0 ? spacing : 0) : std::max(total, p);
  }
  return total + (axis == 0 ? padding.horizontal() : padding.vertical());
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  auto kids = LayoutChildren();
  if (reverseArrangement) std::reverse(kids.begin(), kids.end());
  // Widths are set on all children before any height is measured. Wrapped texts and flexible grids
  // derive their height from their current width, so swapping the axes would use outdated widths.
  for (int axis = 0; axis < 2; ++axis) {
    bool along = (axis == 1) == vertical_;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float size = CurrentSize(gameObject(), axis);
    float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    float align = AlignmentOnAxis(axis);
    if (!along) {
      float inner = size - pad;
      for (GameObject* c : kids) {
        ChildSizes s = SizesOf(c, axis, control, expand);
        // With inner 90, minimum 20 and preferred 60, a child gets 60, or the full 90 once it has
        // a flexible weight. A minimum above inner wins and the child reaches over the padding.
        float required = std::clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
        float start = StartOffset(axis, required);
        if (control) {
          UILayout::SetInsetAndSizeFromParentEdge(c, axis, start, required);
        } else {
          // The child keeps its size and is only shifted within its slot: 30 wide in a slot of 90,
          // centred, it moves by 30.
          float own = CurrentSize(c, axis);
          UILayout::SetInsetAndSizeFromParentEdge(c, axis, start + (required - own) * align, own);
        }
      }
      continue;
    }
    std::vector<ChildSizes> sizes;
    // The total starts with the padding, so extra below is the room left after padding, spacing
    // and preferred sizes.
    float totalPreferred = pad, totalFlexible = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
      sizes.push_back(SizesOf(kids[i], axis, control, expand));
      totalPreferred += sizes.back().preferred + (i > 0 ? spacing : 0);
      totalFlexible += sizes.back().flexible;
    }
    float pos = axis == 0 ? padding.left : padding.top;
    float extra = size - totalPreferred;
    // With no child to take the spare room, the whole row moves by the alignment. StartOffset adds
    // the padding again, hence the subtraction.
    if (totalFlexible == 0 && extra > 0) pos = StartOffset(axis, totalPreferred - pad);
    // Size 300, total 200 and weights 1 and 3 give 25 per unit, so the cells grow by 25 and 75.
    // When room is short the share is 0: cells keep their preferred size and run past the far
    // edge.
    float perFlex = totalFlexible > 0 && extra > 0 ? extra / totalFlexible : 0;
    for (size_t i = 0; i < kids.size(); ++i) {
      float cell = sizes[i].preferred + sizes[i].flexible * perFlex;
      if (control) {
        UILayout::SetInsetAndSizeFromParentEdge(kids[i], axis, pos, cell);
      } else {
        float own = CurrentSize(kids[i], axis);
        UILayout::SetInsetAndSizeFromParentEdge(kids[i], axis, pos + (cell - own) * align, own);
      }
      // Advances by the cell, not by the child's own size, so smaller uncontrolled children stay
      // in step with their cells.
      pos += cell + spacing;
    }
  }
}

// ---- grid ------------------------------------------------------------------

namespace {

// Cells of `cell` with `gap` between them that fit in `space`, from 1 to `most`;
// cells that take no room all fit (a count past `most` changes nothing).
int CellsThatFit(float space, float cell, float gap, int most) {
  most = std::max(most, 1);
  float step = cell + gap;
  if (!(step > 0)) return most;
  // The last cell needs no gap after it, so one gap is added to the space: 320 with cells of 100
  // and gaps of 10 gives 330 / 110 = 3. The small addend keeps an exact fit from being rounded
  // down.
  float fits = std::floor((space + gap + 0.001f) / step);
  // Written as a negation so that NaN also ends here, and tested before the cast because a huge
  // float does not fit an int. The result is at least 1, so callers can divide by it.
  if (!(fits < static_cast<float>(most))) return most;
  return fits >= 1 ? static_cast<int>(fits) : 1;
}

}  // namespace

float GridLayoutGroup::PreferredSize(int axis) const {
  int n = static_cast<int>(LayoutChildren().size());
  int count = std::max(constraintCount, 1);
  if (axis == 0) {
    // Fixed rows spread the children over as many columns as needed: 7 in 3 rows give 3. A
    // flexible grid aims for a square, so 10 children ask for 4 columns. Subtracting 0.001 stops a
    // quotient a hair above a whole number from adding a column.
    int cols = constraint == Constraint::FixedColumnCount ? count
               : constraint == Constraint::FixedRowCount
                   ? static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(count) - 0.001f))
                   : static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    cols = std::max(cols, 1);
    // There is one gap fewer than there are columns: three of 100 with spacing 10 give 330 - 10 =
    // 320. As cols is at least 1, an empty grid still asks for one cell.
    return padding.horizontal() + (cellSize.x + spacing.x) * static_cast<float>(cols) - spacing.x;
  }
  int rows;
  if (constraint == Constraint::FixedColumnCount) {
    rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(count) - 0.001f));
  } else if (constraint == Constraint::FixedRowCount) {
    rows = count;
  } else {
    // The height of a flexible grid follows from its present width, so the width must already be
    // set when this is called.
    int perRow = CellsThatFit(CurrentSize(gameObject(), 0) - padding.horizontal(), cellSize.x, spacing.x, n);
    rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(perRow)));
  }
  rows = std::max(rows, 1);
  return padding.vertical() + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
}

void GridLayoutGroup::SetLayout() {
  auto kids = LayoutChildren();
  int n = static_cast<int>(kids.size());
  // Leaving early also protects the clamps below, whose upper bound n must not be less than 1.
  if (n == 0) return;
  float width = CurrentSize(gameObject(), 0), height = CurrentSize(gameObject(), 1);
  int countX = 1, countY = 1;
  int count = std::max(constraintCount, 1);
  if (constraint == Constraint::FixedColumnCount) {
    countX = count;
    // Integer division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    countY = (n + countX - 1) / countX;
  } else if (constraint == Constraint::FixedRowCount) {
    countY = count;
    countX = (n + countY - 1) / countY;
  } else {
    countX = CellsThatFit(width - padding.horizontal(), cellSize.x, spacing.x, n);
    countY = CellsThatFit(height - padding.vertical(), cellSize.y, spacing.y, n);
  }
  // More cells a row than children changes nothing (and a zero-size cell asks for endless ones).
  countX = std::clamp(countX, 1, n);
  countY = std::clamp(countY, 1, n);
  // Splits the corner into two flags, 1 for right and 1 for bottom. This depends on the corners
  // being numbered upper left, upper right, lower left, lower right.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMain, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    // perMain is how many cells are filled before the next line starts. The actual counts are
    // capped at what the children need, so unused capacity does not shift the alignment: 5
    // children with room for 3 x 4 are aligned as a 3 x 2 block.
    perMain = countX;
    actualX = std::clamp(countX, 1, n);
    actualY = std::clamp(countY, 1, (n + perMain - 1) / perMain);
  } else {
    perMain = countY;
    actualY = std::clamp(countY, 1, n);
    actualX = std::clamp(countX, 1, (n + perMain - 1) / perMain);
  }
  Vector2 required{static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                   static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
  Vector2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      // With perMain 3, child 5 lands in column 2, row 1 when filling rows, and in column 1, row 2
      // when filling columns.
      px = i % perMain;
      py = i / perMain;
    } else {
      px = i / perMain;
      py = i % perMain;
    }
    // Starting from the right or bottom mirrors the index within the block: in three columns, 0
    // becomes 2. The block itself stays where the alignment put it.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    // Each child gets exactly the cell size; its own minimum or preferred size is not consulted.
    UILayout::SetInsetAndSizeFromParentEdge(kids[i], 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(px),
                                            cellSize.x);
    UILayout::SetInsetAndSizeFromParentEdge(kids[i], 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(py),
                                            cellSize.y);
  }
}

// ---- rebuild ---------------------------------------------------------------

namespace {

// Every layout group and size fitter alive, kept by themselves: a rebuild
// goes down only the branches that lead to one of them instead of through
// every widget of the canvas, every frame. Never freed, like the canvases'.
std::mutex gPartsLock;
// Created on first use, so a component built during static initialisation can register already. It
// takes no lock itself: callers hold gPartsLock for as long as they use the reference.
std::vector<const Component*>& LayoutParts() {
  static auto* all = new std::vector<const Component*>;
  return *all;
}
void AddPart(const Component* c) {
  std::lock_guard<std::mutex> lock(gPartsLock);
  LayoutParts().push_back(c);
}
// Called from the destructors, so the list does not keep a pointer to a destroyed component. The
// list owns nothing.
void RemovePart(const Component* c) {
  std::lock_guard<std::mutex> lock(gPartsLock);
  auto& all = LayoutParts();
  all.erase(std::remove(all.begin(), all.end(), c), all.end());
}

// The objects from `root` down to each enabled group or fitter below it that
// a walk from `root` would reach (sorted, for lookups); empty when there is none.
void BranchesToParts(const GameObject* root, std::vector<const GameObject*>& out) {
  // The caller passes the same vector again and again; clearing it keeps its storage.
  out.clear();
  {
    std::lock_guard<std::mutex> lock(gPartsLock);
    for (const Component* c : LayoutParts()) {
      const GameObject* g = c->gameObject();
      // Matches the conditions under which Fit and Place pass an object by. Components enter the
      // list while being constructed, hence the check for a missing object. Objects outside a
      // scene are not held to the active test.
      if (!g || !c->enabled() || (g->inScene() && !g->activeInHierarchy())) continue;
      const GameObject* up = g;
      while (up && up != root) up = up->parent();
      // The climb ran off the top without meeting root, so the part belongs to another tree.
      if (!up) continue;
      // For root > a > b with a group on b this adds b and a, then root. A part on root itself
      // adds root alone.
      for (const GameObject* a = g; a != root; a = a->parent()) out.push_back(a);
      out.push_back(root);
    }
  }
  // Parts that share ancestors add them repeatedly; sorting brings the duplicates together for
  // unique and sets up the binary search in OnBranch. It works on the caller's vector alone, so
  // the lock is already released.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

using Branches = std::vector<const GameObject*>;
bool OnBranch(const Branches& b, const GameObject* g) { return std::binary_search(b.begin(), b.end(), g); }

// Sizes first, innermost first: a content fitted to its grid is then placed
// by the groups above it with its new size. Both return whether they met a
// fitter or a group to run; off the branches there is neither.
bool Fit(GameObject* g, const Branches& b) {
  if (g->inScene() && !g->activeInHierarchy()) return false;
  bool met = false;
  // Children come before the object's own fitter, which measures them. The |= still makes the call
  // when met is already true, where || would skip the remaining branches.
  for (auto& ch : g->children())
    if (OnBranch(b, ch.get())) met |= Fit(ch.get(), b);
  g->ForEachComponent<ContentSizeFitter>([&](ContentSizeFitter* f) {
    if (!f->enabled()) return;
    met = true;
    // Width first: the preferred height of wrapped text or a flexible grid is measured at the
    // width just set.
    for (int axis = 0; axis < 2; ++axis) {
      auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
      if (mode == ContentSizeFitter::FitMode::Unconstrained) continue;
      // MinSize yields 0 unless an enabled LayoutElement states a minimum, so this mode can
      // collapse an object to nothing.
      float s = mode == ContentSizeFitter::FitMode::MinSize ? LayoutRebuilder::MinSize(g, axis)
                                                            : LayoutRebuilder::PreferredSize(g, axis);
      UILayout::SetSizeWithCurrentAnchors(g, axis, s);
    }
  });
  return met;
}

// Runs from the outside in, opposite to Fit: SetLayout may resize the children, and a group
// further down reads its own new size when its turn comes.
bool Place(GameObject* g, const Branches& b) {
  if (g->inScene() && !g->activeInHierarchy()) return false;
  bool met = false;
  if (LayoutGroup* group = GroupOf(g)) {
    group->SetLayout();
    met = true;
  }
  for (auto& ch : g->children())
    if (OnBranch(b, ch.get())) met |= Place(ch.get(), b);
  return met;
}

}  // namespace

// Registration follows the component's lifetime, not its enabled state, which BranchesToParts
// checks anew on each rebuild. A constructor without its matching removal would leave a dangling
// pointer in the list.
LayoutGroup::LayoutGroup() { AddPart(this); }
LayoutGroup::~LayoutGroup() { RemovePart(this); }
ContentSizeFitter::ContentSizeFitter() { AddPart(this); }
ContentSizeFitter::~ContentSizeFitter() { RemovePart(this); }

void LayoutRebuilder::Rebuild(GameObject* root) {
  if (!root) return;
  // Laying out switches nothing on or off, so the branches hold for both rounds.
  static thread_local Branches branches;
  // The list is one buffer per thread and both passes read it, so Rebuild must not be entered
  // again from inside a pass on the same thread.
  BranchesToParts(root, branches);
  if (branches.empty()) return;
  // Fitters run before groups, so groups place children at their fitted sizes.
  bool met = Fit(root, branches);
  met |= Place(root, branches);
  // A group that sized a fitted child may change what the fitter above wants
  // (a column of texts whose widths it controls); one more round settles it.
  // Where neither pass found anything to run, the second would not either.
  if (!met) return;
  Fit(root, branches);
  Place(root, branches);
}

}  // namespace ib
