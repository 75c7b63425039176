// Authored rendering data: material, mesh and sprite files, and prefab files
// that use every renderer component.
#include <optional>

#include "RenderFixture.h"
#include "common/TempDir.h"
#include "platform/LineRenderer.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"
#include "platform/TextMesh.h"

namespace ib::test {
namespace {

// Writes small asset files into a temporary folder, loads them through Resources and checks the
// parsed values, the errors for broken files and, for a prefab, the pixels of a drawn frame. The
// root and cache of Resources outlive a single test, so the cache is emptied before and after each
// one; otherwise an asset loaded earlier could answer for a new file of the same name. Broken
// input must give an empty result and also a message, in the err string when Parse is called
// directly and in the log when Load is used.
class AssetsTest : public RenderScene {
 protected:
  void SetUp() override {
    RenderScene::SetUp();
    tmp_.emplace("ib-render-assets");
    dir_ = tmp_->path();
    Resources::SetRoot(dir_);
    Resources::ClearCache();
  }
  void TearDown() override {
    Resources::ClearCache();
    tmp_.reset();
    RenderScene::TearDown();
  }
  // Takes a path relative to the folder set as the Resources root, so a file written as
  // mats/boyface.mat is loaded as mats/boyface.
  void Write(const std::string& rel, const std::string& bytes) { WriteFile(dir_ + "/" + rel, bytes); }
  void WritePng(const std::string& rel, const PixelImage& img) { Write(rel, EncodePng(img)); }
  // Optional so that the folder's lifetime follows SetUp and TearDown, not the construction of the
  // fixture.
  std::optional<TempDir> tmp_;
  std::string dir_;
};

TEST_F(AssetsTest, MaterialFileSetsShaderParametersAndTexture) {
  WritePng("tex/dot.png", PixelImage(4, 4, {1, 0, 0, 1}));
  Write("mats/boyface.mat", R"({"name": "boyface", "shader": "face", "texture": "tex/dot.png", "queue": 3,
      "colors": {"_Color": [0.2, 0.1, 0, 1], "_TearColor": "#00FF00"}, "floats": {"_a_bc1": 1, "_custom": 0.5}})");
  auto m = Resources::Load<Material>("mats/boyface");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "boyface");
  EXPECT_EQ(m->shader(), ShaderKind::Face);
  EXPECT_EQ(m->renderQueue, 3);
  EXPECT_TRUE(Near(m->color(), {0.2f, 0.1f, 0, 1}));
  // A hex colour without alpha digits comes out opaque.
  EXPECT_TRUE(Near(m->GetColor("_TearColor"), {0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(m->GetFloat("_a_bc1"), 1);
  EXPECT_FLOAT_EQ(m->GetFloat("_custom"), 0.5f);
  EXPECT_TRUE(m->HasProperty("_run_2")) << "declared by the face shader";
  EXPECT_FALSE(m->HasProperty("_mask01"));
  ASSERT_TRUE(m->mainTexture);
  EXPECT_EQ(m->mainTexture->width(), 4);
  EXPECT_EQ(Resources::Load<Material>("mats/boyface"), m) << "cached and shared";
  auto glass = std::make_shared<Material>(ShaderKind::Glass);
  EXPECT_TRUE(glass->HasProperty("_mask01") && glass->HasProperty("_mask02"));
  // The second argument is a fallback for unknown names only: _mask02 is declared by the glass
  // shader and yields its own 0, while _nothing yields the 7.
  EXPECT_FLOAT_EQ(glass->GetFloat("_mask02", 7), 0);
  EXPECT_FLOAT_EQ(glass->GetFloat("_nothing", 7), 7);
}

TEST_F(AssetsTest, BrokenMaterialFilesNameTheFileAndKey) {
  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {
      {R"({"shader": "plastic"})", "key 'shader'"},
      {R"({"colors": {"_Color": [1, "x", 0]}})", "colors._Color"},
      {R"({"floats": {"_a": "one"}})", "floats._a"},
      {R"({"texture": "missing.png"})", "key 'texture'"},
      {R"({"colour": {}})", "unknown key"},
      {R"([1, 2])", "a material must be a JSON object"},
      {"{broken", "not valid JSON"},
  };
  // Parse gets the text directly and the path serves only to name the file in the message, so
  // mats/bad.mat need not exist. The texture case fails because no missing.png was written to the
  // folder.
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(Material::Parse(c.text, "mats/bad.mat", err)) << c.text;
    EXPECT_NE(err.find("mats/bad.mat"), std::string::npos) << err;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
  }
  // The same fault through Load, which has no error string to fill and reports to the log.
  Write("bad.mat", R"({"shader": "plastic"})");
  LogCapture log;
  EXPECT_FALSE(Resources::Load<Material>("bad"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "bad.mat"));
}

TEST_F(AssetsTest, SpriteSideFileSetsRectPivotAndScale) {
  PixelImage img(8, 4, {0, 0, 1, 1});
  WritePng("art/flower.png", img);
  Write("art/flower.png.json",
        R"({"rect": [4, 0, 4, 4], "pivot": [0.5, 0], "pixelsPerUnit": 2, "border": [1, 0, 2, 3]})");
  WritePng("art/plain.png", img);
  auto s = Resources::Load<Sprite>("art/flower");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rect, (Rect{4, 0, 4, 4}));
  // The 4 pixel rect at 2 pixels per unit is 2 units wide. A pivot of 0.5 across puts the left
  // edge at -1, a pivot of 0 up puts the bottom at 0, and in the 8 by 4 texture the rect starts at
  // u 4/8 = 0.5.
  EXPECT_EQ(s->size(), (Vector2{2, 2}));
  EXPECT_EQ(s->localRect(), (Rect{-1, 0, 2, 2}));
  EXPECT_EQ(s->uvRect(), (Rect{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(s->texture, Resources::Load<Texture2D>("art/flower.png")) << "sprite and texture share the picture";
  EXPECT_EQ((std::vector<float>{s->borderLeft, s->borderBottom, s->borderRight, s->borderTop}),
            (std::vector<float>{1, 0, 2, 3}));
  // Without a side file the sprite is the whole picture with a centred pivot, 100 pixels per unit
  // and no border.
  auto plain = Resources::Load<Sprite>("art/plain.png");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->rect, (Rect{0, 0, 8, 4}));
  EXPECT_EQ(plain->pivot, (Vector2{0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(plain->pixelsPerUnit, 100);
  EXPECT_FALSE(plain->hasBorder());
  // Bad side files and bad pictures are errors.
  struct Bad {
    // Tried on the same 8 by 4 picture: the first rect runs from 6 to 10, past the right edge, and
    // in the last case the left and right borders take 2 + 3 = 5 of a width of 4.
    const char* side;
    const char* why;
  } bad[] = {{R"({"rect": [6, 0, 4, 4]})", "outside the texture"},
             {R"({"border": [1, 1, 1]})", "expected [left, bottom, right, top]"},
             {R"({"border": [1, -1, 1, 1]})", "at least 0"},
             {R"({"rect": [0, 0, 4, 4], "border": [2, 0, 3, 0]})", "wider or taller than the sprite"}};
  // One capture can serve all the rounds because each expects a different text.
  LogCapture log;
  for (const Bad& b : bad) {
    // Each round reuses the path art/off, so a cached result would hide the new side file.
    Resources::ClearCache();
    WritePng("art/off.png", img);
    Write("art/off.png.json", b.side);
    EXPECT_FALSE(Resources::Load<Sprite>("art/off")) << b.side;
    EXPECT_TRUE(log.Has(LogLevel::Error, b.why)) << b.side;
  }
  Write("art/junk.png", "definitely not a png");
  EXPECT_FALSE(Resources::Load<Texture2D>("art/junk"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "art/junk.png"));
}

TEST_F(AssetsTest, MeshFileIsCheckedOnLoad) {
  Write("m/tri.mesh", R"({"vertices": [[0, 0], [1, 0], [0, 1]], "triangles": [0, 1, 2]})");
  Write("m/bad.mesh", R"({"vertices": [[0, 0], [1, 0]], "triangles": [0, 1, 2]})");
  auto m = Resources::Load<Mesh>("m/tri");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertices.size(), 3u);
  // The maximum is taken per axis, so no vertex needs to lie at (1, 1), and vertices given with
  // two numbers get z 0.
  EXPECT_EQ(m->bounds().max, (Vector3{1, 1, 0}));
  LogCapture log;
  // With 2 vertices the valid indices are 0 and 1, so the index 2 is refused.
  EXPECT_FALSE(Resources::Load<Mesh>("m/bad"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "outside the 2 vertices"));
}

TEST_F(AssetsTest, PrefabBuildsEveryRendererFromItsFields) {
  // The prefab names these files without their extensions, so they are written before it is
  // loaded.
  Write("line.mat", R"({"shader": "line"})");
  Write("red.mat", R"({"shader": "flat", "colors": {"_Color": [1, 0, 0, 1]}})");
  Write("quad.mesh", R"({"vertices": [[-1, -1], [1, -1], [1, 1], [-1, 1]], "triangles": [0, 1, 2, 0, 2, 3]})");
  WritePng("dot.png", PixelImage(10, 10, {0, 1, 0, 1}));
  Write("scene.prefab", R"({"name": "scene", "children": [
    {"name": "box", "position": [-5, 5, 0], "components": [
      {"type": "MeshFilter", "sharedMesh": "quad"},
      {"type": "MeshRenderer", "material": "red", "sortingOrder": 2}]},
    {"name": "stroke", "components": [{"type": "LineRenderer", "material": "line", "positions": [[-8, -5], [8, -5]],
      "startWidth": 1, "endWidth": 1, "startColor": [0, 0, 0, 1], "endColor": [0, 0, 0, 1],
      "numCornerVertices": 2, "numCapVertices": 4, "useWorldSpace": false, "alignment": "View", "loop": false}]},
    {"name": "pic", "position": [5, 5, 0], "components": [{"type": "SpriteRenderer", "sprite": "dot", "color": [1, 1, 1, 1],
      "size": [2, 2], "flipX": true}]},
    {"name": "label", "position": [0, 0, 0], "components": [{"type": "TextMesh", "text": "7", "fontSize": 40,
      "characterSize": 1, "color": [0, 0, 0, 1], "anchor": "MiddleCenter", "alignment": "Center", "offsetZ": -1}]},
    {"name": "dust", "components": [{"type": "ParticleSystem", "rate": 50, "lifetime": 2, "speed": 1, "spread": 360,
      "startSize": 0.3, "endSize": 0.3, "startColor": [1, 1, 0, 1], "endColor": [1, 1, 0, 1], "playOnAwake": false}]}
  ]})");
  auto prefab = Prefab::Load("scene");
  ASSERT_TRUE(prefab);
  GameObject* root = prefab->Instantiate();
  engine.Frame(1.0 / 60);
  auto* dust = root->FindChild("dust")->GetComponent<ParticleSystem>();
  // A frame has already run, so playOnAwake false has had its chance to be ignored.
  EXPECT_FALSE(dust->isPlaying());
  dust->Play();
  engine.RunFrames(30);
  EXPECT_TRUE(dust->isPlaying());
  // Thirty frames of 1/60 second at 50 a second make 25, and with a lifetime of 2 none has died
  // yet. The margin allows for rounding at frame boundaries.
  EXPECT_NEAR(dust->particleCount(), 25, 2);
  const PixelImage& img = Shot();
  EXPECT_TRUE(Near(At(img, -5, 5), {1, 0, 0, 1})) << "mesh";
  EXPECT_TRUE(Near(At(img, 0, -5), {0, 0, 0, 1})) << "line";
  EXPECT_TRUE(Near(At(img, 5, 5), {0, 1, 0, 1})) << "sprite";
  EXPECT_GT(CountNot(img, {0, 0, 0, 1}, 0.3f), 0);
  Rect label = root->FindChild("label")->GetComponent<TextMesh>()->bounds();
  EXPECT_GT(label.height, 3) << "40 font pixels at 0.1 units each";
  // Instantiate copies the authored fields.
  GameObject* copy = Instantiate(root->FindChild("stroke"));
  auto* l = copy->GetComponent<LineRenderer>();
  EXPECT_EQ(l->positionCount(), 2);
  EXPECT_EQ(l->numCapVertices, 4);
  EXPECT_FALSE(l->useWorldSpace);
  // The copy shares the cached material instead of getting its own.
  EXPECT_EQ(l->sharedMaterial, Resources::Load<Material>("line"));
}

TEST_F(AssetsTest, UnknownRendererFieldIsAnError) {
  Write("bad.prefab", R"({"name": "bad", "components": [{"type": "LineRenderer", "startWidht": 1}]})");
  std::string err;
  EXPECT_FALSE(Prefab::Parse(*Resources::ReadBytes("bad.prefab"), "bad.prefab", err));
  // The message must quote the unknown field, so that a misspelling can be found in the file.
  EXPECT_NE(err.find("startWidht"), std::string::npos) << err;
  Write("enum.prefab", R"({"name": "e", "components": [{"type": "TextMesh", "anchor": "Middle"}]})");
  // Here the field is known but its value is not one of the anchors, and the message must name the
  // field.
  EXPECT_FALSE(Prefab::Parse(*Resources::ReadBytes("enum.prefab"), "enum.prefab", err));
  EXPECT_NE(err.find("anchor"), std::string::npos) << err;
}

TEST_F(AssetsTest, ParticlesStopEmittingAndDieOut) {
  auto* p = GameObject::Create("p")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(p->isPlaying()) << "plays on awake by default";
  // The system is already playing, so it is stopped first; the counts below start from an empty
  // system with the new settings.
  p->Stop(true);
  p->rate = 100;
  p->lifetime = 0.5f;
  p->burst = 10;
  EXPECT_FALSE(p->isPlaying());
  p->Play();
  // Play itself releases the burst, before any time is simulated.
  EXPECT_EQ(p->particleCount(), 10);
  p->Simulate(0.25f);
  // The burst of 10 plus 100 * 0.25 = 25 from the rate.
  EXPECT_EQ(p->particleCount(), 35);
  p->Stop();
  // False at once, although 35 particles are still alive.
  EXPECT_FALSE(p->isPlaying());
  p->Simulate(0.3f);
  // The burst is now 0.25 + 0.3 = 0.55 old, past the lifetime of 0.5. The other 25 remain as long
  // as none counted as older than 0.2 when the first step ended.
  EXPECT_EQ(p->particleCount(), 25) << "the burst died, the rest live on";
  p->Simulate(0.3f);
  EXPECT_EQ(p->particleCount(), 0);
  // Without looping, emission ends after the duration.
  p->loop = false;
  p->duration = 0.1f;
  p->burst = 0;
  p->Play();
  // Ten steps make 0.5 seconds, well past the duration of 0.1. The check asks about emission
  // because particles released near the end may still be alive.
  for (int i = 0; i < 10; ++i) p->Simulate(0.05f);
  EXPECT_FALSE(p->isEmitting());
}

}  // namespace
}  // namespace ib::test
