#pragma once
// A small scene for pixel checks: an engine, a camera showing 10 pixels per
// world unit on a 200 x 200 screen (world -10..10 on both axes), and helpers
// to place shapes and read pixels by world position.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ImageIO.h"
#include "platform/Material.h"
#include "platform/Mesh.h"
#include "platform/Render.h"

namespace ib::test {

inline bool Near(Color a, Color b, float tol = 0.02f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
         std::fabs(a.a - b.a) <= tol;
}

inline std::string Str(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

class RenderScene : public ::testing::Test {
 protected:
  static constexpr Color kBg{0.2f, 0.4f, 0.6f, 1};

  void SetUp() override {
    Screen::SetSize(200, 200);
    rs = engine.GetOrAddSystem<RenderSystem>();
    rs->drawEveryFrame = false;
    GameObject* go = GameObject::Create("camera");
    go->tag = "MainCamera";
    cam = go->AddComponent<Camera>();
    cam->orthographicSize = 10;
    cam->backgroundColor = kBg;
  }
  void TearDown() override { Screen::SetSize(640, 1136); }

  const PixelImage& Shot() {
    rs->RenderFrame();
    return rs->frame();
  }
  /// The pixel under a world point in `img` (a frame of the main camera).
  Color At(const PixelImage& img, float wx, float wy) const {
    Vector3 s = cam->WorldToScreenPoint({wx, wy, 0}, img.width, img.height);
    return img.GetPixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
  }
  static int CountNot(const PixelImage& img, Color c, float tol = 0.02f) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += !Near(img.GetPixel(x, y), c, tol);
    return n;
  }

  /// A quad mesh object from (x0, y0) to (x1, y1) in local space, drawn with `mat`.
  MeshRenderer* Quad(const std::string& name, float x0, float y0, float x1, float y1, std::shared_ptr<Material> mat,
                     float z = 0) {
    GameObject* go = GameObject::Create(name);
    go->transform()->localPosition = {0, 0, z};
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = go->AddComponent<MeshRenderer>();
    r->sharedMaterial = std::move(mat);
    return r;
  }
  static std::shared_ptr<Material> Flat(Color c) {
    auto m = std::make_shared<Material>(ShaderKind::Flat, "flat");
    m->SetColorMain(c);
    return m;
  }

  Engine engine;
  RenderSystem* rs = nullptr;
  Camera* cam = nullptr;
};

}  // namespace ib::test
