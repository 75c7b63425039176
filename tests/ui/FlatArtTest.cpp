// Flat pictures drawn behind the level (covering the camera's view, the sky
// taken over by the camera's clear colour) and on a canvas (covering and cut
// to their rectangle); a picture that does not load leaves the last one.
#include <gtest/gtest.h>

#include <cmath>

#include "common/GameWorld.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "ui/FlatArt.h"

namespace ib::test {
namespace {

const Color kSky{0.2f, 0.4f, 0.8f, 1}, kGround{0.3f, 0.7f, 0.2f, 1};

class FlatArtTest : public GameWorld {};

bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
}

TEST_F(FlatArtTest, APictureCoversTheViewBehindTheLevelAndItsRectangleOnACanvas) {
  // 10 x 20 units: the sky over everything, the ground over the lower half.
  files_["art/two.mesh"] =
      R"({"vertices": [[-5,-10,0],[5,-10,0],[5,10,0],[-5,10,0],[-5,-10,0],[5,-10,0],[5,0,0],[-5,0,0]],
    "triangles": [0,1,2, 0,2,3, 4,5,6, 4,6,7],
    "colors": [[0.2,0.4,0.8,1],[0.2,0.4,0.8,1],[0.2,0.4,0.8,1],[0.2,0.4,0.8,1],
               [0.3,0.7,0.2,1],[0.3,0.7,0.2,1],[0.3,0.7,0.2,1],[0.3,0.7,0.2,1]]})";
  auto art = FlatArt::Load("art/two");
  ASSERT_TRUE(art);
  EXPECT_TRUE(art->backgroundFirst());
  EXPECT_EQ(art->runs().size(), 2u);

  Screen::SetSize(640, 1136);
  auto* render = engine_->GetOrAddSystem<RenderSystem>();
  render->drawEveryFrame = false;
  GameObject* world = GameObject::Create("backdrop");
  auto* backdrop = world->AddComponent<FlatBackdrop>();
  backdrop->sortingOrder = -100;
  backdrop->SetArt("art/two");
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* box = GameObject::Create("picture", canvas);
  RectTransform* rt = box->AddRect();
  rt->anchoredPosition = {0, 300};
  rt->sizeDelta = {100, 100};
  box->AddComponent<FlatPicture>()->SetArt("art/two");
  Frames(1);
  render->RenderFrame();
  const PixelImage& img = render->frame();

  EXPECT_TRUE(Near(camera_->backgroundColor, kSky)) << "the sky is the clear colour, not a second fill";
  struct Probe {
    int x, y;  // pixels from the top left
    Color want;
  } probes[] = {
      {5, 5, kSky},     {320, 540, kSky},    {320, 600, kGround}, {635, 1130, kGround},  // the view covered
      {320, 250, kSky}, {320, 290, kGround},                                             // the canvas picture
      {320, 330, kSky},                                                                  // cut to its rectangle
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_TRUE(Near(img.GetPixel(p.x, img.height - 1 - p.y), p.want));
  }

  backdrop->SetArt("art/missing");  // a broken or missing picture keeps the one shown
  render->RenderFrame();
  EXPECT_TRUE(Near(render->frame().GetPixel(635, 5), kGround));
}

}  // namespace
}  // namespace ib::test
