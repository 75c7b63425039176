// The title screen's scene: the boy and the girl in the skins in use, built
// on every show and gone on every hide, running to each other and cheering,
// with nothing of a level's meeting left in them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ScreensFixture.h"
#include "actors/Ball.h"
#include "actors/Flower.h"
#include "actors/GirlBall.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "platform/Animator.h"
#include "platform/Render.h"
#include "platform/Renderer.h"
#include "ui/LogoAnim.h"

namespace ib::test {
namespace {

// Shows and hides the title screen and inspects what LogoAnim built for it: the two characters,
// their animators and faces, and finally the drawn pixels. Each test calls StartTitle() first,
// which starts a level and gives both characters two skin records; DataMgr::SetCurUseItem() then
// picks the record that the next show uses. Show(true) builds the pair and Show(false) destroys
// it, so boy() and girl() look the objects up on each call instead of keeping them.
class LogoScene : public ScreensFixture {
 protected:
  // The base SetUp() runs first because the byte source in place after it is the one wrapped here.
  // The lambda keeps its own copy of that source and asks it first, so a file written by a test
  // wins over one of the same path in the assets folder; a path found in neither gives nullopt.
  void SetUp() override {
    ScreensFixture::SetUp();
    // The game's characters behind the test's own files.
    Resources::ByteSource own = Resources::byteSource();
    Resources::SetByteSource([own](const std::string& path) -> std::optional<std::string> {
      if (auto bytes = own(path)) return bytes;
      const std::string file = IB_SOURCE_DIR "/assets/" + path;
      if (std::filesystem::is_regular_file(file)) return ReadFile(file);
      return std::nullopt;
    });
  }

  /// The title screen over a running level, with two skins of each character.
  void StartTitle() {
    Start(1);
    auto& cats = config->categories;
    cats.boy.resize(2);
    cats.boy[0].prefab.path = "characters/boy_default.prefab";
    cats.boy[1].prefab.path = "characters/boy_cap.prefab";
    cats.girl.resize(2);
    cats.girl[0].prefab.path = "characters/girl_default.prefab";
    cats.girl[1].prefab.path = "characters/girl_bow.prefab";
    ASSERT_NE(anim(), nullptr);
  }

  UILogo* logo() { return ui->logo.get(); }
  LogoAnim* anim() { return logo()->logoAnim.get(); }
  GameObject* boy() { return anim()->player.get(); }
  GameObject* girl() { return anim()->finish.get(); }
  // False for a null object as well as for a missing part, so a check that one part is absent goes
  // together with a check that another is present.
  bool Has(GameObject* go, const char* path) { return go && go->FindChild(path); }
  float Face(Renderer* r, const char* name) { return r->material()->GetFloat(name); }
};

TEST_F(LogoScene, EveryShowBuildsTheSkinsInUseAndEveryHideTakesThemAway) {
  StartTitle();
  EXPECT_FALSE(anim()->gameObject()->activeSelf()) << "the scene waits for the screen";
  // The first argument is the category, 0 for the boy and 1 for the girl; the second is the index
  // of the record in that category's list.
  DataMgr::SetCurUseItem(0, 1);
  DataMgr::SetCurUseItem(1, 1);
  logo()->Show(true);
  logo()->Show(true);  // shown twice: still one pair
  Frames(1);
  ASSERT_TRUE(anim()->gameObject()->activeInHierarchy());
  EXPECT_TRUE(Has(boy(), "boy/root/pose/head/neck/cap"));
  EXPECT_TRUE(Has(girl(), "visual/model/pose/head/neck/bow"));
  EXPECT_EQ(anim()->Boy->children().size(), 1u);
  EXPECT_EQ(anim()->Girl->children().size(), 1u);

  // A Ref turns false once its object is destroyed, so it can be tested after the hide, where a
  // raw pointer would dangle.
  Ref<GameObject> oldBoy = boy(), oldGirl = girl();
  logo()->Show(false);
  Frames(1);
  EXPECT_FALSE(oldBoy) << "hiding destroys the boy";
  EXPECT_FALSE(oldGirl) << "and the girl";

  DataMgr::SetCurUseItem(0, 0);  // the shop changed his skin meanwhile
  logo()->Show(true);
  Frames(1);
  EXPECT_FALSE(Has(boy(), "boy/root/pose/head/neck/cap"));
  EXPECT_TRUE(Has(boy(), "boy/root/pose/head/neck/hair"));
  EXPECT_TRUE(Has(girl(), "visual/model/pose/head/neck/bow"));

  // The start button takes the scene away at once, before the black cover.
  logo()->btnStart->onClick.Invoke();
  // No frame runs between the click and this check, so the click itself has to hide the scene.
  EXPECT_FALSE(anim()->gameObject()->activeSelf());
}

// Record 1 of the boys is a valid cap skin in the first case, where index 5 is past a list of two.
// Falling back to the last record instead of the default would therefore show the cap and fail.
TEST_F(LogoScene, ARecordThatIsNoCharacterOfItsKindFallsBackToTheDefault) {
  StartTitle();
  struct Case {
    const char* what;
    int cate, inUse;
    const char* prefab;  // for record 1 of the category
  } cases[] = {
      {"boy in use beyond the list", 0, 5, "characters/boy_cap.prefab"},
      {"boy record naming a girl", 0, 1, "characters/girl_bow.prefab"},
      {"boy record without a prefab", 0, 1, ""},
      {"boy record naming a missing file", 0, 1, "characters/nobody.prefab"},
      {"girl record naming a boy", 1, 1, "characters/boy_cap.prefab"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each pass sets record 1 of both categories again and puts the other character on record 0,
    // so only the character under test has a bad choice and nothing carries over from the pass
    // before.
    config->categories.boy[1].prefab.path = k.cate == 0 ? k.prefab : "characters/boy_cap.prefab";
    config->categories.girl[1].prefab.path = k.cate == 1 ? k.prefab : "characters/girl_bow.prefab";
    DataMgr::SetCurUseItem(k.cate, k.inUse);
    DataMgr::SetCurUseItem(1 - k.cate, 0);
    logo()->Show(true);
    Frames(1);
    ASSERT_NE(boy(), nullptr);
    ASSERT_NE(girl(), nullptr);
    // Hair marks the default boy and pigtailF the default girl, the same parts in each case
    // because both must end up on record 0.
    EXPECT_TRUE(Has(boy(), "boy/root/pose/head/neck/hair"));
    EXPECT_FALSE(Has(boy(), "boy/root/pose/head/neck/cap"));
    EXPECT_TRUE(Has(girl(), "visual/model/pose/head/neck/pigtailF"));
    EXPECT_NE(anim()->logoDetect.get(), nullptr);
    logo()->Show(false);
    Frames(1);
  }
}

TEST_F(LogoScene, HeRunsToHerAndBothCheerWithNoLevelWonOrLost) {
  StartTitle();
  const std::vector<std::string> stagesBefore = stages;
  logo()->Show(true);
  Frames(2);
  for (GameObject* who : {boy(), girl()})
    for (const char* gameplay : {"Ball", "Player", "FlowerPick", "Switch", "GirlBall"}) {
      bool found = false;
      // The argument true takes in inactive children, so a gameplay component on a hidden part
      // counts as left over too.
      for (Component* comp : who->GetComponentsInChildren<Component>(true)) found |= comp->type().name == gameplay;
      EXPECT_FALSE(found) << gameplay << " left in " << who->name;
    }
  Animator* b = anim()->boyAnim.get();
  Animator* g = anim()->girlAnim.get();
  ASSERT_TRUE(b && g);
  EXPECT_TRUE(b->GetCurrentAnimatorStateInfo(0).IsName("RunLeft"));
  EXPECT_TRUE(g->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  Renderer* boyFace = boy()->FindChild("boy/root/pose/head/neck/face")->GetComponent<Renderer>();
  Renderer* girlFace = girl()->FindChild("visual/model/pose/head/neck/face")->GetComponent<Renderer>();
  EXPECT_EQ(Face(boyFace, "_run"), 1);
  EXPECT_EQ(Face(boyFace, "_a_bc1"), 0);
  EXPECT_EQ(Face(girlFace, "_a_bc1"), 0);
  EXPECT_FALSE(anim()->girlHeart->activeSelf());
  EXPECT_EQ(girl()->transform()->lossyScale().x, 1) << "she is turned towards him";
  EXPECT_TRUE(anim()->flower->activeSelf());

  GameObject* body = boy()->FindChild("ball");
  GameObject* visual = boy()->FindChild("boy");
  const float startX = body->transform()->position().x;
  // Gives him at most 600 frames, 10 seconds at 60 frames a second; the assertion after the loop
  // tells arriving from running out of time.
  for (int i = 0; i < 600 && !anim()->end; ++i) {
    Frames(1);
    // The frame in which the run ends is left out of the position checks below, which hold for the
    // run itself: the visible boy keeps the x of the moving ball and sits 0.05 below its centre.
    if (anim()->end) break;
    ASSERT_NEAR(visual->transform()->position().y, body->transform()->position().y - 0.05f, 1e-4f);
    ASSERT_NEAR(visual->transform()->position().x, body->transform()->position().x, 1e-4f);
  }
  ASSERT_TRUE(anim()->end) << "he never reached her";
  EXPECT_GT(body->transform()->position().x - startX, 2.5f) << "he ran";
  EXPECT_TRUE(anim()->girlHeart->activeSelf());
  EXPECT_EQ(Face(boyFace, "_a_bc1"), 1);
  EXPECT_EQ(Face(boyFace, "_run"), 0);
  EXPECT_EQ(Face(girlFace, "_a_bc1"), 1);
  // The faces are checked in the frame the run ends, but the animators get one more frame to enter
  // their cheering states.
  Frames(1);
  EXPECT_TRUE(b->GetCurrentAnimatorStateInfo(0).IsName("Happy2Left"));
  EXPECT_TRUE(g->GetCurrentAnimatorStateInfo(0).IsName("Happy2"));

  // A level's meeting would have won by now; the level behind the screen plays on.
  Seconds(3);
  EXPECT_FALSE(c->level()->GetEndState());
  EXPECT_EQ(stages, stagesBefore);
}

TEST_F(LogoScene, HomeShowsTheSceneUprightInsideTheTitleScreen) {
  StartTitle();
  view->OnClickHome();
  UntilUncovered();
  ASSERT_TRUE(logo()->gameObject()->activeSelf());
  ASSERT_NE(girl(), nullptr);
  auto* render = engine_->GetOrAddSystem<RenderSystem>();
  // With automatic drawing off, the frame that is read is the one RenderFrame() draws below, after
  // the overlay has joined.
  render->drawEveryFrame = false;
  Frames(1);  // the screens' overlay joins it
  render->RenderFrame();
  const PixelImage& img = render->frame();
  // Splits 0xRRGGBB into channels from 0 to 1: 0xE0403F gives 224, 64 and 63 over 255, about 0.88,
  // 0.25 and 0.25. The shift binds tighter than the mask in the green term. A tolerance of 0.03
  // allows about 7 steps of 255 in each channel.
  auto near = [&](int x, int y, unsigned rgb) {
    const Color c = img.GetPixel(x, y);
    const float want[3] = {(rgb >> 16) / 255.0f, (rgb >> 8 & 255) / 255.0f, (rgb & 255) / 255.0f};
    return std::fabs(c.r - want[0]) < 0.03f && std::fabs(c.g - want[1]) < 0.03f && std::fabs(c.b - want[2]) < 0.03f;
  };
  // Screen pixels from the bottom: the grass is at 380, the view spans 300 to 640.
  EXPECT_TRUE(near(320, 324, 0xDBD6C9)) << "the stone under the grass";
  // Stone low and sky high show that the scene is upright. Flipped within the view of 300 to 640,
  // height 324 would show what belongs at 616, and 560 what belongs at 380.
  EXPECT_TRUE(near(320, 560, 0xDDEFF3)) << "the title picture's sky through the scene";
  EXPECT_TRUE(near(499, 413, 0xE0403F)) << "her dress";
}

}  // namespace
}  // namespace ib::test
