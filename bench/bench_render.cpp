// Software rendering of a level-sized scene at the game's 640 x 1136 screen,
// and the level thumbnail capture (off-screen 320 x 568, crop, PNG).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/LineRenderer.h"
#include "platform/Material.h"
#include "platform/Mesh.h"
#include "platform/Render.h"
#include "platform/Sprite.h"

namespace {

using namespace ib;

// A level's worth of drawing: 200 strokes of 40 segments, 50 shape meshes,
// 20 sprites, and 30 widgets (a panel quad and a label each) over the top.
struct LevelScene {
  Engine engine;
  RenderSystem* rs;
  Camera* cam;

  // Strokes, shapes and flowers all draw from one generator with a fixed seed, so each benchmark
  // builds the same scene. An extra random draw anywhere shifts everything placed after it and
  // makes new timings incomparable with old ones.
  LevelScene() {
    Screen::SetSize(640, 1136);
    rs = engine.GetOrAddSystem<RenderSystem>();
    // The benchmarks call RenderFrame or RenderCamera themselves, so drawing happens only where
    // they ask for it.
    rs->drawEveryFrame = false;
    GameObject* c = GameObject::Create("Main Camera");
    c->tag = "MainCamera";
    cam = c->AddComponent<Camera>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    auto line = std::make_shared<Material>(ShaderKind::Line, "line");
    for (int s = 0; s < 200; ++s) {
      auto* l = GameObject::Create("Line")->AddComponent<LineRenderer>();
      std::vector<Vector3> pts;
      // Braces evaluate their parts left to right, so x takes the first draw and y the second.
      Vector2 p{u(rng) * 5, u(rng) * 9};
      float a = u(rng) * kPi;
      // 41 points give 40 segments of 0.15 units, a path 6 units long that turns by at most 0.4
      // radians a step.
      for (int i = 0; i <= 40; ++i) {
        pts.push_back({p.x, p.y, 0});
        a += u(rng) * 0.4f;
        p += Vector2{std::cos(a), std::sin(a)} * 0.15f;
      }
      l->SetPositions(pts);
      l->SetWidth(0.1f, 0.1f);
      // Strokes 0, 10, ... 190 are half transparent, 20 of the 200, so the frame includes blended
      // lines as well as opaque ones.
      Color pen{0.08f, 0.08f, 0.08f, s % 10 == 0 ? 0.5f : 1.0f};
      l->SetColors(pen, pen);
      l->numCornerVertices = 2;
      l->numCapVertices = 4;
      l->sharedMaterial = line;
    }
    auto fill = std::make_shared<Material>(ShaderKind::Flat, "shapefg1");
    fill->SetColorMain({0.55f, 0.6f, 0.65f, 1});
    for (int m = 0; m < 50; ++m) {
      GameObject* go = GameObject::Create("Shape");
      go->transform()->localPosition = {u(rng) * 5, u(rng) * 9, 0};
      auto mesh = std::make_shared<Mesh>();
      // A ring band of 24 segments, like the shape builders make.
      float r0 = 0.3f + 0.3f * (u(rng) + 1), r1 = r0 + 0.25f;
      // k reaches 24 so that the last pair of vertices repeats the first one's position at a full
      // turn. The band then closes without wrapped indices, at 25 pairs or 50 vertices.
      for (int k = 0; k <= 24; ++k) {
        float t = 2 * kPi * static_cast<float>(k) / 24;
        mesh->vertices.push_back({std::cos(t) * r0, std::sin(t) * r0});
        mesh->vertices.push_back({std::cos(t) * r1, std::sin(t) * r1});
      }
      for (int k = 0; k < 24; ++k) {
        int a = 2 * k;
        // Even indices lie on the inner circle and odd ones on the outer, so each step makes a
        // quad from pairs k and k + 1. The last one, k = 23, starts at 46 and ends at 49, the
        // final vertex.
        mesh->triangles.insert(mesh->triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
      }
      go->AddComponent<MeshFilter>()->sharedMesh = mesh;
      go->AddComponent<MeshRenderer>()->sharedMaterial = fill;
    }
    auto tex = std::make_shared<Texture2D>(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // 31.5 is the middle of pixels 0 to 63, which keeps the disc symmetric. Its edge is hard:
        // alpha is 1 within 30 pixels and 0 beyond.
        float d = std::hypot(x - 31.5f, y - 31.5f);
        tex->SetPixel(x, y, {1, 0.5f, 0.6f, d < 30 ? 1.0f : 0.0f});
      }
    auto sprite = Sprite::Create(tex, {0.5f, 0.5f}, 64);
    for (int i = 0; i < 20; ++i) {
      GameObject* go = GameObject::Create("Flower");
      go->transform()->localPosition = {u(rng) * 5, u(rng) * 9, 0};
      go->AddComponent<SpriteRenderer>()->sprite = sprite;
    }
    rs->AddOverlay([](DrawList& d) {
      for (int i = 0; i < 30; ++i) {
        // Three columns by ten rows: the last panel, i = 29, starts at (430, 985) and ends at
        // (620, 1075), inside the 640 x 1136 screen.
        Rect r{static_cast<float>(20 + (i % 3) * 205), static_cast<float>(40 + (i / 3) * 105), 190, 90};
        d.Quad(r, {1, 1, 1, 0.85f});
        d.Text("Level " + std::to_string(i + 1), 28, {0.1f, 0.1f, 0.1f, 1}, r, TextAnchor::MiddleCenter);
      }
    });
  }
};

void BM_RenderLevelFrame(benchmark::State& state) {
  LevelScene scene;
  scene.rs->RenderFrame();  // text lines rasterised once, as in play
  for (auto _ : state) {
    scene.rs->RenderFrame();
    benchmark::DoNotOptimize(scene.rs->framePixels().data());
  }
}
BENCHMARK(BM_RenderLevelFrame)->Unit(benchmark::kMillisecond);

// Times capture, crop and encoding together; the two benchmarks after it time the capture and the
// encoding apart.
void BM_ThumbnailCaptureAndPng(benchmark::State& state) {
  LevelScene scene;
  size_t bytes = 0;
  for (auto _ : state) {
    PixelImage img = scene.rs->RenderCamera(scene.cam, 320, 568);
    // The crop keeps a 320-pixel square out of 568 rows, skipping 158 rows on one side and 90 on
    // the other.
    std::string png = EncodePng(img.Crop(0, 158, 320, 320), false);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ThumbnailCaptureAndPng)->Unit(benchmark::kMillisecond);

void BM_ThumbnailCaptureOnly(benchmark::State& state) {
  LevelScene scene;
  for (auto _ : state) {
    PixelImage img = scene.rs->RenderCamera(scene.cam, 320, 568);
    benchmark::DoNotOptimize(img.rgba.data());
  }
}
BENCHMARK(BM_ThumbnailCaptureOnly)->Unit(benchmark::kMillisecond);

void BM_ThumbnailPngOnly(benchmark::State& state) {
  LevelScene scene;
  // Captured and cropped once before the loop, so only the encoding is timed.
  PixelImage thumb = scene.rs->RenderCamera(scene.cam, 320, 568).Crop(0, 158, 320, 320);
  for (auto _ : state) {
    std::string png = EncodePng(thumb, false);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_ThumbnailPngOnly)->Unit(benchmark::kMillisecond);

void BM_FullCaptureAndPng(benchmark::State& state) {
  LevelScene scene;
  for (auto _ : state) {
    PixelImage img = scene.rs->RenderCamera(scene.cam, 320, 568);
    // Encodes all 320 x 568 pixels and leaves the second argument at its default, where the
    // thumbnail passes false.
    std::string png = EncodePng(img);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_FullCaptureAndPng)->Unit(benchmark::kMillisecond);

}  // namespace
