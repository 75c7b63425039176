// Overlay images drawn again unchanged are blended from the pixels they made
// the frame before: the frame must be the one drawn afresh, bit for bit, and
// every change to an image must show.
#include <functional>

#include "RenderFixture.h"
#include "platform/Sprite.h"

namespace ib::test {
namespace {

// Draws the same overlay in two ways and compares the raw frames. The overlay callback is added
// once and reads the fields at, tint, clip and fresh each time it runs, so a test changes a field
// and asks for another frame; fresh picks between the reference material and the plain path under
// test.
class OverlayImagesTest : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    Quad("ground", -10, -10, 10, 0, Flat({0.9f, 0.3f, 0.1f, 0.6f}));
    tex = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, {x / 15.0f, y / 15.0f, 0.5f, static_cast<float>(x + y) / 30.0f});
    // With a plain white material an image is drawn afresh every frame: the reference.
    white = std::make_shared<Material>(ShaderKind::VertexColor);
    rs->AddOverlay([this](DrawList& d) { Draw(d); });
  }

  void Image(DrawList& d, Rect r, Color c) {
    std::vector<DrawVertex> v{{{r.x, r.y}, {0, 0}, c},
                              {{r.xMax(), r.y}, {1, 0}, c},
                              {{r.xMax(), r.yMax()}, {1, 1}, c},
                              {{r.x, r.yMax()}, {0, 1}, c}};
    d.Triangles(v, {0, 1, 2, 0, 2, 3}, tex, fresh ? white : nullptr);
  }
  void Draw(DrawList& d) {
    Image(d, {at.x, at.y, 37.3f, 23.7f}, tint);
    Image(d, {at.x + 11.5f, at.y + 7.25f, 50, 61}, Color::white());  // over the first
    // The clip cuts the third image on three sides: it would span x 120.2 to 184.2 and y 100.6 to
    // 164.6, but shows only within x 130 to 170 and below y 140.
    d.PushClip(clip);
    Image(d, {120.2f, 100.6f, 64, 64}, {1, 1, 1, 0.5f});
    d.PopClip();
  }

  std::vector<uint32_t> Frame(bool afresh) {
    fresh = afresh;
    rs->RenderFrame();
    return rs->framePixels();
  }
  static int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Frames of unequal size count as hugely different, so the new screen size registers as a
    // change instead of reading past the shorter buffer.
    if (a.size() != b.size()) return 1 << 30;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  std::shared_ptr<Texture2D> tex;
  std::shared_ptr<Material> white;
  bool fresh = false;
  Vector2 at{30.4f, 40.7f};
  Color tint{0.9f, 0.6f, 0.8f, 0.7f};
  Rect clip{130, 90, 40, 50};
};

TEST_F(OverlayImagesTest, ARepeatedImageIsTheFreshDrawAndFollowsEveryChange) {
  const auto reference = Frame(true);
  const auto first = Frame(false), again = Frame(false);
  EXPECT_EQ(Differ(first, reference), 0) << "the first cached draw";
  EXPECT_EQ(Differ(again, reference), 0) << "drawn from the cache";

  // The changes add up: none is undone, so each one is tested on top of those before it.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"a texel",
       [&] {
         tex->SetPixel(3, 4, {1, 0, 0, 1});
       }},
      {"the filter", [&] { tex->filter = Texture2D::Filter::Point; }},
      {"a fraction of a pixel", [&] { at.x += 0.25f; }},
      {"the colour", [&] { tint.a = 0.4f; }},
      {"the clip", [&] { clip.width = 25; }},
      {"the screen", [&] { Screen::SetSize(180, 210); }},
  };
  for (const auto& [what, change] : changes) {
    // This frame leaves the old state in the cache. A cached draw that missed the change would
    // then equal it, or differ from the fresh frame below.
    const auto before = Frame(false);
    change();
    const auto cached = Frame(false);
    const auto afresh = Frame(true);
    EXPECT_GT(Differ(cached, before), 0) << what << " changed nothing";
    EXPECT_EQ(Differ(cached, afresh), 0) << what;
  }
}

}  // namespace
}  // namespace ib::test
