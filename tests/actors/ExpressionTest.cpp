// Faces: the seven expressions as face parameters, the refused running faces,
// and what the authored faces look like on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ActorFixture.h"
#include "actors/BoyEvent.h"
#include "platform/Render.h"

namespace ib::test {
namespace {

using Floats = std::vector<float>;

class Faces : public ActorFixture {
 protected:
  /// A character of the source assets placed in the scene.
  GameObject* Place(const std::string& prefab, Vector3 at = {}) {
    auto p = Prefab::Load(prefab);
    EXPECT_TRUE(p) << prefab;
    if (!p) return nullptr;
    GameObject* go = p->Instantiate();
    go->transform()->localPosition = at;
    Frames(1);
    return go;
  }
};

TEST_F(Faces, SevenExpressionsSetSevenDistinctParameterSets) {
  GameObject* boy = Place("characters/boy_default");
  ASSERT_TRUE(boy);
  Biaoqing* face = boy->GetComponentInChildren<Player>();
  Renderer* r = face->biaoqing.get();
  ASSERT_TRUE(r);
  const Floats expected[7] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0},
                              {0, 0, 0, 0, 1, 1}, {1, 1, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0}};
  std::set<Floats> seen;
  for (int i = 1; i <= 7; ++i) {
    face->SetBiaoqing(1);  // from neutral, where the running faces are allowed
    face->SetBiaoqing(i);
    EXPECT_EQ(Face(r), expected[i - 1]) << "expression " << i;
    seen.insert(Face(r));
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(Faces, RunningFacesNeverCoverASmileOrTearsAndOtherNumbersChangeNothing) {
  GameObject* boy = Place("characters/boy_default");
  Biaoqing* face = boy->GetComponentInChildren<Player>();
  Renderer* r = face->biaoqing.get();
  struct Case {
    int before, request;
    Floats after;
  } cases[] = {
      {2, 4, {1, 0, 0, 0, 0, 0}},                              // smiling: refused
      {3, 5, {1, 1, 0, 0, 0, 0}},                              // crying: refused
      {7, 4, {1, 0, 0, 1, 0, 0}},                              // surprised (joy weight set): refused
      {4, 5, {0, 0, 0, 0, 1, 1}},                              // one running face to the other
      {5, 4, {0, 0, 0, 0, 1, 0}}, {6, 0, {1, 1, 1, 0, 0, 0}},  // not an expression
      {6, 8, {1, 1, 1, 0, 0, 0}}, {1, -3, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    face->SetBiaoqing(1);
    face->SetBiaoqing(c.before);
    face->SetBiaoqing(c.request);
    EXPECT_EQ(Face(r), c.after) << c.before << " then " << c.request;
  }
  // Without a face renderer nothing happens.
  face->biaoqing = nullptr;
  face->SetBiaoqing(2);
  EXPECT_EQ(Face(r), (Floats{0, 0, 0, 0, 0, 0}));
}

TEST_F(Faces, TwoCharactersOfOneSkinKeepTheirOwnFaces) {
  GameObject* a = Place("characters/boy_default");
  GameObject* b = Place("characters/boy_default", {3, 0, 0});
  Player* pa = a->GetComponentInChildren<Player>();
  Player* pb = b->GetComponentInChildren<Player>();
  pa->SetBiaoqing(3);
  EXPECT_EQ(Face(pb->biaoqing.get()), (Floats{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Face(pa->biaoqing.get()), (Floats{1, 1, 0, 0, 0, 0}));
}

TEST_F(Faces, TheRunCycleAlternatesTheTwoRunningFaces) {
  GameObject* boy = Place("characters/boy_default");
  auto* ev = boy->GetComponentInChildren<BoyEvent>();
  Renderer* r = boy->GetComponentInChildren<Player>()->biaoqing.get();
  ASSERT_TRUE(ev);
  ev->OnRunClick();
  EXPECT_EQ(Face(r), (Floats{0, 0, 0, 0, 1, 0}));
  ev->OnRunClick();
  EXPECT_EQ(Face(r), (Floats{0, 0, 0, 0, 1, 1}));
  ev->OnRunClick();
  EXPECT_EQ(Face(r), (Floats{0, 0, 0, 0, 1, 0}));
  // The clip's own events drive it: half a second of running shows both faces.
  auto* anim = boy->GetComponentInChildren<Animator>();
  anim->SetFloat("Foward", -1);
  anim->Play("Run");
  std::set<Floats> faces;
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    faces.insert(Face(r));
  }
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("RunLeft"));
  EXPECT_TRUE(faces.count(Floats{0, 0, 0, 0, 1, 0}) && faces.count(Floats{0, 0, 0, 0, 1, 1}));
}

TEST_F(Faces, EveryExpressionLooksDifferentOnScreenForEverySkin) {
  auto* rs = engine_->GetOrAddSystem<RenderSystem>();
  rs->drawEveryFrame = false;
  for (const char* skin :
       {"characters/boy_default", "characters/boy_cap", "characters/girl_default", "characters/girl_bow"}) {
    SCOPED_TRACE(skin);
    engine_->ClearScene();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->orthographicSize = 0.3f;
    GameObject* ch = Place(skin);
    ASSERT_TRUE(ch);
    for (auto* body : ch->GetComponentsInChildren<Rigidbody2D>()) body->SetSimulated(false);
    Biaoqing* face = ch->GetComponentInChildren<Biaoqing>();
    Renderer* r = face->biaoqing.get();
    Vector3 at = r->transform()->position();
    cam->transform()->localPosition = Vector3(at.x, at.y, -10);
    // Hold the animation still so that only the face changes between pictures.
    ch->GetComponentInChildren<Animator>()->speed = 0;
    std::vector<PixelImage> pictures;
    for (int i = 1; i <= 7; ++i) {
      face->SetBiaoqing(1);
      face->SetBiaoqing(i);
      pictures.push_back(rs->RenderCamera(c, 96, 96));
    }
    // Every pair differs in a clearly visible patch (eyes or mouth), not in a stray pixel.
    for (int i = 0; i < 7; ++i)
      for (int j = i + 1; j < 7; ++j) {
        int differ = 0;
        for (size_t k = 0; k + 3 < pictures[i].rgba.size(); k += 4)
          for (int ch = 0; ch < 3; ++ch)
            if (std::abs(pictures[i].rgba[k + ch] - pictures[j].rgba[k + ch]) > 40) {
              ++differ;
              break;
            }
        EXPECT_GT(differ, 40) << "expressions " << i + 1 << " and " << j + 1;
      }
  }
}

}  // namespace
}  // namespace ib::test
