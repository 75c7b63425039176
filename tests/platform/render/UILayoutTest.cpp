// Rectangle layout on the canvas (anchors, pivots, stretching, nesting,
// screen scaling) and the layout groups.
#include <cmath>

#include "UIFixture.h"

namespace ib::uitest {
namespace {

using UILayoutTest = UIFixture;

struct RectCase {
  const char* what;
  int screenW, screenH;
  float match;
  Vector2 anchorMin, anchorMax, pivot, pos, sizeDelta;
  Rect want;  // screen pixels
};

TEST_F(UILayoutTest, AnchoredAndStretchedRectsFollowTheScreen) {
  const float s75 = 1024.0f / 1136.0f;  // height match on a 768 x 1024 screen
  const float cw75 = 768.0f / s75;      // that canvas is wider than the reference
  const RectCase cases[] = {
      {"centred", 640, 1136, 0, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {220, 518, 200, 100}},
      {"centred, doubled screen",
       1280,
       2272,
       0,
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {200, 100},
       {440, 1036, 400, 200}},
      {"inset stretch", 640, 1136, 0, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, {20, 20, 600, 1096}},
      {"inset stretch, doubled", 1280, 2272, 0, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, {40, 40, 1200, 2192}},
      {"top-left corner", 640, 1136, 0, {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {10, 1076, 100, 50}},
      {"top-left corner, doubled", 1280, 2272, 0, {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {20, 2152, 200, 100}},
      {"bottom bar", 640, 1136, 0, {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 80}, {0, 0, 640, 80}},
      {"bottom bar, wider canvas", 768, 1024, 1, {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 80}, {0, 0, 768, 80 * s75}},
      {"inset stretch, wider canvas",
       768,
       1024,
       1,
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-40, -40},
       {20 * s75, 20 * s75, (cw75 - 40) * s75, 1024 - 40 * s75}},
      {"right edge keeps its size",
       768,
       1024,
       1,
       {1, .5f},
       {1, .5f},
       {1, .5f},
       {-20, 0},
       {100, 100},
       {768 - 120 * s75, 512 - 50 * s75, 100 * s75, 100 * s75}},
      // Twice as wide, same height, halfway match: scale sqrt(2) by the log blend.
      {"log blend",
       1280,
       1136,
       0.5f,
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 100},
       {640 - 70.7107f, 568 - 70.7107f, 141.421f, 141.421f}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    Screen::SetSize(c.screenW, c.screenH);
    canvas->matchWidthOrHeight = c.match;
    GameObject* g = GameObject::Create("w", canvasGo);
    RectTransform* rt = g->AddRect();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.pos;
    rt->sizeDelta = c.sizeDelta;
    ExpectRect(UILayout::ScreenRect(g), c.want, 0.02f);
    DestroyImmediate(g);
  }
}

// Expand keeps the whole reference layout on the canvas at any aspect (the
// smaller ratio wins); Shrink fills the screen with part of it (the larger).
TEST_F(UILayoutTest, ScreenMatchModesPickTheSmallerOrLargerRatio) {
  using M = Canvas::ScreenMatchMode;
  struct Case {
    int w, h;
    M mode;
    Vector2 size;  // canvas units
  } cases[] = {
      {640, 1136, M::Expand, {640, 1136}},
      {640, 1136, M::Shrink, {640, 1136}},
      {1080, 2340, M::Expand, {640, 2340 * 640.0f / 1080}},  // 9 : 21, width-bound
      {1080, 2340, M::Shrink, {1080 * 1136.0f / 2340, 1136}},
      {1536, 2048, M::Expand, {1536 * 1136.0f / 2048, 1136}},  // 3 : 4, height-bound
      {1536, 2048, M::Shrink, {640, 2048 * 640.0f / 1536}},
  };
  canvas->matchWidthOrHeight = 0.5f;  // not read by either mode
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    canvas->screenMatchMode = c.mode;
    EXPECT_NEAR(canvas->size().x, c.size.x, 0.01f);
    EXPECT_NEAR(canvas->size().y, c.size.y, 0.01f);
  }
}

TEST_F(UILayoutTest, NestedRectsUseTheParentRectAndItsTransform) {
  GameObject* panel = Box("panel", canvasGo, {100, 0}, {200, 300});
  GameObject* child = GameObject::Create("fill", panel);  // no rectangle: fills the parent
  GameObject* corner = Box("corner", panel, {0, 0}, {20, 20});
  corner->rect()->anchorMin = corner->rect()->anchorMax = {1, 1};
  corner->rect()->pivot = {1, 1};
  ExpectRect(UILayout::ScreenRect(child), {320, 418, 200, 300});
  ExpectRect(UILayout::ScreenRect(corner), {500, 698, 20, 20});

  // Scale acts around the pivot, localPosition adds to the anchored position.
  panel->transform()->localScale = {2, 2, 1};
  panel->transform()->localPosition = {0, 10, 0};
  ExpectRect(UILayout::ScreenRect(child), {220, 278, 400, 600});
  ExpectRect(UILayout::ScreenRect(corner), {580, 838, 40, 40});

  // A quarter turn about the pivot swaps the screen extents.
  panel->transform()->localScale = {1, 1, 1};
  panel->transform()->localPosition = {};
  panel->transform()->localEulerAngles = {0, 0, 90};
  ExpectRect(UILayout::ScreenRect(child), {270, 468, 300, 200});
  EXPECT_TRUE(UILayout::Contains(child, {280, 568}));
  EXPECT_FALSE(UILayout::Contains(child, {380, 418}));  // inside the unrotated rect only

  EXPECT_EQ(UILayout::CanvasOf(corner), canvas);
  GameObject* loose = GameObject::Create("loose");
  EXPECT_FALSE(UILayout::Resolve(loose).onCanvas);
  EXPECT_EQ(UILayout::CanvasOf(loose), nullptr);
}

TEST_F(UILayoutTest, RowPlacesChildrenByAlignmentPaddingAndSpacing) {
  GameObject* row = Box("row", canvasGo, {0, 0}, {300, 100});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->padding = {10, 10, 5, 5};
  h->spacing = 5;
  h->childAlignment = TextAnchor::MiddleCenter;
  h->childForceExpandWidth = h->childForceExpandHeight = false;
  GameObject* kids[4];
  for (int i = 0; i < 4; ++i) kids[i] = Box("c" + std::to_string(i), row, {}, {50, 20});
  kids[2]->SetActive(false);  // inactive children take no room
  LayoutRebuilder::Rebuild(row);
  // Row rect: x 170..470, y 518..618. Content 50+5+50+5+50 = 160 centred in 280.
  ExpectRect(UILayout::ScreenRect(kids[0]), {170 + 70, 518 + 40, 50, 20});
  ExpectRect(UILayout::ScreenRect(kids[1]), {170 + 125, 518 + 40, 50, 20});
  ExpectRect(UILayout::ScreenRect(kids[3]), {170 + 180, 518 + 40, 50, 20});
  EXPECT_FLOAT_EQ(h->PreferredSize(0), 180);
  EXPECT_FLOAT_EQ(h->PreferredSize(1), 30);

  // Controlled and expanded: the free width is shared, heights fill the row.
  h->childControlWidth = h->childControlHeight = true;
  h->childForceExpandWidth = h->childForceExpandHeight = true;
  LayoutRebuilder::Rebuild(row);
  // Preferred 0 each, 280 - 2 * 5 spacing = 270 shared by three.
  ExpectRect(UILayout::ScreenRect(kids[0]), {180, 523, 90, 90});
  ExpectRect(UILayout::ScreenRect(kids[3]), {180 + 95 * 2, 523, 90, 90});
}

TEST_F(UILayoutTest, ColumnWithPreferredSizesAndReverseOrder) {
  GameObject* col = Box("col", canvasGo, {0, 0}, {200, 400});
  auto* v = col->AddComponent<VerticalLayoutGroup>();
  v->spacing = 10;
  v->childControlWidth = v->childControlHeight = true;
  v->childForceExpandHeight = false;
  GameObject* a = Box("a", col, {}, {10, 10});
  GameObject* b = Box("b", col, {}, {10, 10});
  a->AddComponent<LayoutElement>()->preferredHeight = 50;
  b->AddComponent<LayoutElement>()->preferredHeight = 70;
  LayoutRebuilder::Rebuild(col);
  // Column rect: x 220..420, top 768. Widths fill, heights preferred, from the top.
  ExpectRect(UILayout::ScreenRect(a), {220, 768 - 50, 200, 50});
  ExpectRect(UILayout::ScreenRect(b), {220, 768 - 130, 200, 70});
  v->reverseArrangement = true;
  LayoutRebuilder::Rebuild(col);
  ExpectRect(UILayout::ScreenRect(b), {220, 768 - 70, 200, 70});
}

TEST_F(UILayoutTest, GridFillsRowsAndAFitterGrowsTheContent) {
  GameObject* content = Box("content", canvasGo, {0, 0}, {320, 0});
  RectTransform* rt = content->rect();
  rt->anchorMin = {0.5f, 1};
  rt->anchorMax = {0.5f, 1};
  rt->pivot = {0.5f, 1};
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->cellSize = {100, 100};
  grid->spacing = {10, 10};
  content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<GameObject*> tiles;
  for (int i = 0; i < 7; ++i) tiles.push_back(Box(std::to_string(i), content, {}, {1, 1}));
  LayoutRebuilder::Rebuild(content);
  // 3 per row (3 * 100 + 2 * 10 = 320), 3 rows: 320 tall.
  EXPECT_FLOAT_EQ(UILayout::LocalRect(content).height, 320);
  // Content: x 160..480, top 1136.
  ExpectRect(UILayout::ScreenRect(tiles[0]), {160, 1036, 100, 100});
  ExpectRect(UILayout::ScreenRect(tiles[2]), {380, 1036, 100, 100});
  ExpectRect(UILayout::ScreenRect(tiles[3]), {160, 926, 100, 100});
  ExpectRect(UILayout::ScreenRect(tiles[6]), {160, 816, 100, 100});

  // Fixed two columns, filled column-first from the top-right corner.
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  grid->startCorner = GridLayoutGroup::Corner::UpperRight;
  grid->childAlignment = TextAnchor::UpperRight;
  LayoutRebuilder::Rebuild(content);
  EXPECT_FLOAT_EQ(UILayout::LocalRect(content).height, 4 * 100 + 3 * 10);
  ExpectRect(UILayout::ScreenRect(tiles[0]), {380, 1036, 100, 100});
  ExpectRect(UILayout::ScreenRect(tiles[1]), {270, 1036, 100, 100});
  ExpectRect(UILayout::ScreenRect(tiles[2]), {380, 926, 100, 100});

  // Zero-size cells (an authoring slip) pile up in one corner instead of asking for endless columns.
  grid->constraint = GridLayoutGroup::Constraint::Flexible;
  grid->cellSize = {0, 0};
  grid->spacing = {0, 0};
  LayoutRebuilder::Rebuild(content);
  EXPECT_EQ(UILayout::ScreenRect(tiles[6]).width, 0);
}

TEST_F(UILayoutTest, LayoutRunsBeforeEveryFrameOfPointerTests) {
  GameObject* row = Box("row", canvasGo, {0, 0}, {300, 100});
  row->AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
  int clicks = 0;
  Box("spacer", row, {}, {200, 100});
  MakeButton("late", row, {}, {100, 100}, &clicks);  // placed right of the spacer by the frame's layout
  Tap({170 + 250, 568});
  EXPECT_EQ(clicks, 1);
}

// A rebuild finds every group and fitter below its root, however deep and
// whenever made, and runs only those that are enabled on an active branch.
TEST_F(UILayoutTest, ARebuildReachesEveryLiveGroupAndFitterBelowItsRoot) {
  // A row of two 50-wide children: laid out, the second starts 50 right of the first.
  auto row = [](const std::string& name, GameObject* parent) {
    GameObject* r = Box(name, parent, {}, {300, 100});
    Box("a", r, {}, {50, 20});
    Box("b", r, {}, {50, 20});
    return r;
  };
  auto group = [](GameObject* r) {
    auto* h = r->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    return h;
  };
  auto placed = [](GameObject* r) {
    Rect a = UILayout::ScreenRect(r->children()[0].get()), b = UILayout::ScreenRect(r->children()[1].get());
    return std::fabs(b.x - a.x - 50) < 0.01f;
  };
  GameObject* deep = row("deep", Box("m", Box("n", canvasGo, {}, {300, 300}), {}, {300, 300}));
  group(deep);
  GameObject* shelf = Box("shelf", canvasGo, {}, {300, 300});
  shelf->SetActive(false);
  GameObject* hidden = row("hidden", shelf);
  group(hidden);
  GameObject* off = row("off", canvasGo);
  group(off)->SetEnabled(false);
  GameObject* late = row("late", canvasGo);
  GameObject* gone = row("gone", canvasGo);
  HorizontalLayoutGroup* goneGroup = group(gone);
  DestroyImmediate(goneGroup);
  // A fitter below a plain object sizes its text-less box to the group inside it.
  GameObject* fitted = row("fitted", Box("p", canvasGo, {}, {10, 10}));
  group(fitted)->padding = {5, 5, 0, 0};
  fitted->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;

  LayoutRebuilder::Rebuild(canvasGo);
  EXPECT_TRUE(placed(deep));
  EXPECT_FALSE(placed(hidden));
  EXPECT_FALSE(placed(off));
  EXPECT_FALSE(placed(late));
  EXPECT_FALSE(placed(gone));
  EXPECT_TRUE(placed(fitted));
  EXPECT_FLOAT_EQ(UILayout::LocalRect(fitted).width, 5 + 50 + 50 + 5);

  shelf->SetActive(true);
  off->GetComponent<HorizontalLayoutGroup>()->SetEnabled(true);
  group(late);
  // A rebuild of another branch leaves these alone.
  LayoutRebuilder::Rebuild(deep);
  EXPECT_FALSE(placed(hidden));
  EXPECT_FALSE(placed(late));
  LayoutRebuilder::Rebuild(canvasGo);
  EXPECT_TRUE(placed(hidden));
  EXPECT_TRUE(placed(off));
  EXPECT_TRUE(placed(late));
  // A group destroyed with its object is gone from the next rebuild.
  DestroyImmediate(late);
  LayoutRebuilder::Rebuild(canvasGo);
  EXPECT_TRUE(placed(deep));
}

// The frame's rebuild of all root canvases at once lays out what a rebuild of
// each would, and nothing outside them.
TEST_F(UILayoutTest, TheRebuildOfEveryCanvasReachesTheGroupsOfEachAndNoOthers) {
  auto row = [](const std::string& name, GameObject* parent) {
    GameObject* r = parent ? Box(name, parent, {}, {300, 100}) : GameObject::Create(name);
    UILayout::RectOf(r);
    Box("a", r, {}, {50, 20});
    Box("b", r, {}, {50, 20});
    auto* h = r->AddComponent<HorizontalLayoutGroup>();
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    return r;
  };
  auto placed = [](GameObject* r) {
    const RectTransform* a = r->children()[0]->rect();
    const RectTransform* b = r->children()[1]->rect();
    return std::fabs(b->anchoredPosition.x - a->anchoredPosition.x - 50) < 0.01f;
  };
  GameObject* lower = row("lower", Box("p", canvasGo, {}, {300, 300}));
  GameObject* upperGo = GameObject::Create("upper");
  upperGo->AddComponent<Canvas>()->sortingOrder = 1;
  GameObject* upper = row("upper row", upperGo);
  // Below a canvas object that is not a canvas any more, and in a template.
  GameObject* lapsedGo = GameObject::Create("lapsed");
  lapsedGo->AddComponent<Canvas>()->SetEnabled(false);
  GameObject* lapsed = row("lapsed row", lapsedGo);
  auto shelf = GameObject::CreateTemplate("shelf");
  GameObject* stored = row("stored", shelf.get());

  Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(placed(lower));
  EXPECT_TRUE(placed(upper));
  EXPECT_FALSE(placed(lapsed));
  EXPECT_FALSE(placed(stored));
}

}  // namespace

TEST_F(UILayoutTest, RootCanvasesGoBySortingOrderThenSceneOrder) {
  // The fixture's canvas is the first root object, order 0.
  auto make = [](const std::string& name, GameObject* parent, int order) {
    Canvas* c = GameObject::Create(name, parent)->AddComponent<Canvas>();
    c->sortingOrder = order;
    return c;
  };
  Canvas* top = make("top", nullptr, 5);
  GameObject* screens = GameObject::Create("screens");
  Canvas* a = make("a", screens, 0);
  Canvas* b = make("b", GameObject::Create("mid", screens), 0);
  Canvas* nested = make("nested", top->gameObject(), -9);  // belongs to `top`
  Canvas* hidden = make("hidden", nullptr, 1);
  hidden->gameObject()->SetActive(false);
  auto tmpl = GameObject::CreateTemplate("template");
  tmpl->AddComponent<Canvas>();
  using List = std::vector<Canvas*>;
  EXPECT_EQ(Canvas::RootCanvases(), (List{canvas, a, b, top}));
  // Made later but moved first among its siblings: the scene walk decides.
  b->transform()->parent()->SetAsFirstSibling();
  EXPECT_EQ(Canvas::RootCanvases(), (List{canvas, b, a, top}));
  // A disabled canvas hands the root role to the canvases below it.
  top->SetEnabled(false);
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(Canvas::RootCanvases(), (List{nested, canvas, b, a, hidden}));
  DestroyImmediate(nested->gameObject());
  DestroyImmediate(a->gameObject());
  EXPECT_EQ(Canvas::RootCanvases(), (List{canvas, b, hidden}));
}

}  // namespace ib::uitest
