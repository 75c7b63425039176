// The world's picture filled in bands of rows on two threads is the picture
// drawn straight, pixel for pixel: strokes like the painter's, translucent
// strips that blend once across band edges, vertex colours, textures, the
// drawn-in-code looks, geometry half off the screen, and screen widgets.
#include <random>

#include "RenderFixture.h"
#include "platform/LineRenderer.h"
#include "platform/Sprite.h"

namespace ib::test {
namespace {

class BandsTest : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    Screen::SetSize(360, 780);   // many bands of rows, none of them whole triangles
    cam->orthographicSize = 22;  // world -10..10 across, -22..22 up
  }

  LineRenderer* Line(std::vector<Vector3> pts, float width, Color c, int corners, int caps, int order = 0) {
    auto* l = GameObject::Create("line")->AddComponent<LineRenderer>();
    l->SetPositions(std::move(pts));
    l->SetWidth(width, width);
    l->SetColors(c, c);
    l->numCornerVertices = corners;
    l->numCapVertices = caps;
    l->sortingOrder = order;
    return l;
  }

  // A pile of scribbles as the painter makes them: a two-point strip with
  // round caps for every segment, in a few pen colours, some half off screen.
  void Scribbles(unsigned seed, int strokes) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    const Color pens[] = {{0, 0, 0, 1}, {0.8f, 0.1f, 0.2f, 1}, {0.1f, 0.3f, 0.9f, 0.6f}};
    for (int s = 0; s < strokes; ++s) {
      Vector2 p{unit(rng) * 24 - 12, unit(rng) * 44 - 22};
      float angle = unit(rng) * 6.283f, curl = unit(rng) * 0.6f - 0.3f;
      Color c = pens[s % 3];
      for (int i = 0; i < 40; ++i) {
        angle += curl;
        Vector2 q = p + Vector2{std::cos(angle), std::sin(angle)} * (0.2f + 0.3f * unit(rng));
        Line({{p.x, p.y}, {q.x, q.y}}, 0.5f, c, 2, 4, 2);
        p = q;
      }
    }
  }

  void Everything() {
    Scribbles(7, 12);
    // Translucent strips whose joins and caps overlap across many bands.
    Line({{-9, -20}, {-4, 15}, {0, -18}, {5, 19}, {9, -21}}, 1.7f, {1, 0.5f, 0, 0.5f}, 4, 4);
    Line({{-11, 3}, {11, 3.05f}, {10, -3}, {-10, -2.9f}}, 2.3f, {0, 1, 0.5f, 0.35f}, 0, 0)->loop = true;
    // Vertex colours.
    auto* q = Quad("gradient", -8, -9, -1, 1, std::make_shared<Material>(ShaderKind::VertexColor, "vc"), 2);
    q->GetComponent<MeshFilter>()->sharedMesh->colors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}, {1, 1, 1, 0.2f}};
    // A texture, filtered, rotated so no texel lands on a pixel centre.
    auto tex = std::make_shared<Texture2D>(5, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) tex->SetPixel(x, y, {x * 0.25f, y * 0.5f, 1 - x * 0.2f, 0.4f + y * 0.3f});
    GameObject* sprite = GameObject::Create("sprite");
    sprite->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, {0.5f, 0.5f}, 0.4f);
    sprite->transform()->SetEulerAngles({0, 0, 23});
    sprite->transform()->localPosition = {2, 6, -1};
    // The looks, across band edges.
    Quad("face", -9, 10, 0, 19, std::make_shared<Material>(ShaderKind::Face, "face"), -2);
    auto glass = std::make_shared<Material>(ShaderKind::Glass, "glass");
    glass->SetFloat("_mask01", 1);
    glass->SetFloat("_mask02", 1);
    Quad("glass", 1, -19, 9, -8, glass, -3);
    // Screen widgets over it all: plain and cached image quads, clipped, and text.
    rs->AddOverlay([tex](DrawList& l) {
      l.Quad({10, 600, 300, 120}, {0.2f, 0.2f, 0.9f, 0.4f});
      l.Quad({30, 40, 5, 3}, Color::white(), tex);  // a texel a pixel
      l.Quad({50, 200, 260, 333}, {1, 1, 1, 0.8f}, tex);
      l.PushClip({0, 250, 360, 100});
      l.Quad({-20, 100, 400, 400}, {1, 0.2f, 0.2f, 0.3f}, tex);
      l.PopClip();
      l.Text("Bands of rows", 40, {0, 0, 0, 1}, {10, 700, 340, 60}, TextAnchor::MiddleCenter, false);
    });
    // Mostly beside the screen.
    Quad("edge", -30, -30, -9.5f, 30, Flat({0.3f, 0.3f, 0.3f, 0.7f}), -4);
  }

  std::vector<uint32_t> Frame(int threads) {
    rs->rasterThreads = threads;
    rs->RenderFrame();
    return rs->framePixels();
  }
  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
};

TEST_F(BandsTest, BandsOnTwoThreadsFillTheSamePixelsAsOneThread) {
  Everything();
  std::vector<uint32_t> straight = Frame(1);
  ASSERT_EQ(straight.size(), 360u * 780u);
  EXPECT_GT(CountNot(rs->frame(), kBg), 360 * 780 / 3) << "the scene covers much of the screen";
  for (int frame = 0; frame < 3; ++frame)  // the once-only blends keep their marks from frame to frame
    EXPECT_EQ(Differing(Frame(2), straight), 0) << "frame " << frame;
  EXPECT_EQ(Differing(Frame(1), straight), 0);
  // Strokes added and the camera moved between frames.
  Scribbles(11, 4);
  cam->transform()->localPosition.x = 0.37f;
  cam->transform()->localPosition.y = -1.3f;
  std::vector<uint32_t> moved = Frame(1);
  EXPECT_GT(Differing(moved, straight), 0);
  EXPECT_EQ(Differing(Frame(2), moved), 0);
}

TEST_F(BandsTest, CapturesAndTheirPartsMatchTooAtAnySize) {
  Everything();
  struct Case {
    int width, height, x, y, w, h;
  } cases[] = {{360, 780, 0, 0, 360, 780},
               {97, 211, 0, 0, 97, 211},
               {320, 568, 0, 158, 320, 320},
               {1000, 1000, 13, 401, 500, 97}};
  for (const Case& c : cases) {
    rs->rasterThreads = 1;
    PixelImage one = rs->RenderCameraLater(cam, c.width, c.height, c.x, c.y, c.w, c.h)();
    rs->rasterThreads = 2;
    PixelImage two = rs->RenderCameraLater(cam, c.width, c.height, c.x, c.y, c.w, c.h)();
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, two) << c.width << " x " << c.height << ", part " << c.w << " x " << c.h;
  }
}

}  // namespace
}  // namespace ib::test
