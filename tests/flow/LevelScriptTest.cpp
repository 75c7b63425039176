// The level script: the boy's animation table, flowers, the static bodies'
// material, story buttons and the story's end.
#include <gtest/gtest.h>

#include "common/GameWorld.h"
#include "platform/Animator.h"
#include "platform/Collider2D.h"
#include "platform/Renderer.h"
#include "platform/Rigidbody2D.h"
#include "platform/Timeline.h"
#include "platform/UISelectable.h"
#include "ui/Screens.h"

namespace ib::test {
namespace {

// Only the two Parkour states have transitions, taken from any state when their trigger is set. No
// transition leads to the other states, so a request has to start them by name. The default is
// Start, which lets the test tell an idle boy from one that was never animated.
const char* kBoyController = R"({
  "parameters": [{"name": "Foward", "type": "float"}, {"name": "Dropdown", "type": "float"},
                 {"name": "parkourleft", "type": "trigger"}, {"name": "parkourright", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "default": "Start",
    "states": [{"name": "Start"}, {"name": "idleLeft"}, {"name": "idleRight"}, {"name": "HappyLeft"},
               {"name": "HappyRight"}, {"name": "Run"}, {"name": "Drop.DropBegLeft"}, {"name": "Drop.DropBegRight"},
               {"name": "CryLeft"}, {"name": "CryRight"}, {"name": "Drop.DropEndLeft"},
               {"name": "Drop.DropEndRight"}, {"name": "FlyLeft"}, {"name": "FlyRight"},
               {"name": "Parkour.ParkourLeft"}, {"name": "Parkour.ParkourRight"}],
    "transitions": [{"from": "Any", "to": "Parkour.ParkourLeft", "conditions": [{"parameter": "parkourleft"}]},
                    {"from": "Any", "to": "Parkour.ParkourRight", "conditions": [{"parameter": "parkourright"}]}]}]
})";

/// A boy whose run force points to `forceX` (positive: his "Left" side), as a level child.
std::string Boy(float forceX) {
  // The paths in the Player component ("boy/body", "boy/visual/face") start at the level's root,
  // so renaming a child here means changing them too, along with the lookup in Face. The force is
  // written through std::to_string, so 2 becomes 2.000000 in the JSON.
  return R"({"name": "boy", "children": [
    {"name": "body", "tag": "Player", "position": [-3, 0], "components": [
      {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.6},
      {"type": "ConstantForce2D", "force": [)" +
         std::to_string(forceX) + R"(, 0]}, {"type": "Ball"}]},
    {"name": "boy", "children": [{"name": "root"}, {"name": "electric1"}, {"name": "electric2"}]},
    {"name": "visual", "components": [{"type": "Player", "ball": "boy/body", "biaoqing": "boy/visual/face"}],
     "children": [{"name": "face", "components": [{"type": "SpriteRenderer"}]},
                  {"name": "model", "components": [{"type": "Animator", "controller": "anims/boy.controller"}]}]}]})";
}

class LevelScript : public GameWorld {
 protected:
  // The controller file has to be there before a level containing Boy is entered, because the
  // boy's model refers to it by this path.
  void SetUp() override {
    GameWorld::SetUp();
    WriteAsset("anims/boy.controller", kBoyController);
  }

  /// A controller whose chapter 0 holds `paths`; the level files are the test's.
  GameController* Controller(const std::vector<std::string>& paths) {
    // Each path becomes one level of the single chapter, so a path's index in the list is the
    // level number that the tests pass to Enter.
    auto config = std::make_shared<GameConfig>();
    Capter chapter;
    chapter.LevelPath = paths;
    config->capters.push_back(chapter);
    config->startLogoLevel = -1;
    config_ = config;
    return MakeController(config);
  }

  // Asks the animator about each known name in turn and returns the one that matches, or "?" if
  // none does. The names lack the "Drop." and "Parkour." prefixes of the controller table, so this
  // relies on IsName accepting the short form. A state added to the table must be added here as
  // well.
  static std::string State(Level* l) {
    AnimatorStateInfo info = l->boyAnimator()->GetCurrentAnimatorStateInfo(0);
    for (const char* n :
         {"Start", "idleLeft", "idleRight", "HappyLeft", "HappyRight", "Run", "DropBegLeft", "DropBegRight", "CryLeft",
          "CryRight", "DropEndLeft", "DropEndRight", "FlyLeft", "FlyRight", "ParkourLeft", "ParkourRight"})
      if (info.IsName(n)) return n;
    return "?";
  }

  // Reads the face back from the material's switches: 3 for tears (_b_c1 is 1), 2 for the smile
  // (_a_bc1 is 1) and 1 if neither is set. Tears are tested first, so they win if both are on.
  static int Face(Level* l) {
    Material* m = l->gameObject()->FindChild("boy/visual/face")->GetComponent<Renderer>()->material();
    // Smile and tears are the two face switches the level script decides between.
    return m->GetFloat("_b_c1") == 1 ? 3 : (m->GetFloat("_a_bc1") == 1 ? 2 : 1);
  }

  std::shared_ptr<GameConfig> config_;
};

// The sign of the run force picks the suffix: level 0 has force 2 and plays idleLeft, level 1 has
// -2 and plays idleRight. Run has no sides, and the Parkour and Fly requests name their own, so
// FlyRight plays FlyRight even in level 0. Slip shares the DropEnd state. Only Happy and Cry end
// the attempt.
TEST_F(LevelScript, BoyRequestsStartTheirStatesWithTheSideSuffixFacesAndEndState) {
  WriteLevel("levels/left.prefab", "", Boy(2));
  WriteLevel("levels/right.prefab", "", Boy(-2));
  GameController* c = Controller({"levels/left.prefab", "levels/right.prefab"});
  struct Case {
    int level;
    EAnimation request;
    const char* state;
    int face;
    bool ends;
  } cases[] = {
      {0, EAnimation::Idle, "idleLeft", 2, false},
      {0, EAnimation::Drop, "DropBegLeft", 1, false},
      {0, EAnimation::Run, "Run", 1, false},
      {0, EAnimation::DropEnd, "DropEndLeft", 1, false},
      {0, EAnimation::Slip, "DropEndLeft", 1, false},
      {0, EAnimation::ParkourLeft, "ParkourLeft", 1, false},
      {0, EAnimation::FlyRight, "FlyRight", 1, false},
      {0, EAnimation::Happy, "HappyLeft", 2, true},
      {0, EAnimation::Cry, "CryLeft", 3, true},
      {1, EAnimation::Idle, "idleRight", 2, false},
      {1, EAnimation::Drop, "DropBegRight", 1, false},
      {1, EAnimation::Run, "Run", 1, false},
      {1, EAnimation::ParkourRight, "ParkourRight", 1, false},
  };
  int loaded = -1;
  Level* l = nullptr;
  for (const Case& k : cases) {
    // The cases are grouped by level, so each level is entered just once. Entering replaces the
    // level, so l must be fetched again and the old pointer no longer used. Starting loaded at -1
    // makes the first case enter too.
    if (k.level != loaded) {
      l = Enter(c, 0, k.level);
      loaded = k.level;
      ASSERT_NE(l, nullptr);
      ASSERT_NE(l->boyAnimator(), nullptr);
      EXPECT_EQ(State(l), k.level == 0 ? "idleLeft" : "idleRight") << "the level starts with the boy idle";
    }
    l->StartPlay();  // clears the end state of an earlier case
    l->PlayBoyAnimation(k.request);
    // The request is checked after one frame, which gives the animator its update to take a
    // triggered transition.
    Frames(1);
    EXPECT_EQ(State(l), k.state) << "request " << static_cast<int>(k.request) << " in level " << k.level;
    EXPECT_EQ(Face(l), k.face) << "request " << static_cast<int>(k.request);
    EXPECT_EQ(l->GetEndState(), k.ends) << "request " << static_cast<int>(k.request);
  }
}

// Three objects carry the Flower tag but one is inactive, so the level needs two. With no flowers
// the need is 0, and the level counts as passed from the start.
TEST_F(LevelScript, OnlyActiveFlowersCountAndALevelWithoutFlowersIsPassed) {
  WriteLevel("levels/flowers.prefab", "",
             R"({"name": "a", "tag": "Flower"}, {"name": "b", "tag": "Flower"},
                {"name": "c", "tag": "Flower", "active": false})");
  WriteLevel("levels/plain.prefab");
  GameController* c = Controller({"levels/flowers.prefab", "levels/plain.prefab"});
  UIMgr* ui = LoadScreens(c);
  ASSERT_TRUE(ui);
  Text* counter = ui->gameView->txtFlowerCount.get();
  std::vector<std::pair<bool, std::string>> seen;
  // Records whether the counter is visible along with its text, so that one comparison at the end
  // covers the whole sequence.
  auto look = [&] { seen.emplace_back(counter->gameObject()->activeSelf(), counter->text); };
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  look();
  EXPECT_EQ(l->flowerNeeds, 2);
  EXPECT_FALSE(l->HasPass());
  l->AddFlower();
  look();
  l->AddFlower();
  look();
  EXPECT_TRUE(l->HasPass());
  Level* plain = Enter(c, 0, 1);
  ASSERT_NE(plain, nullptr);
  // The same counter served the previous level and last read "2/2". It must now be reset to "0/0"
  // and hidden, as there is nothing to count.
  look();
  EXPECT_EQ(plain->flowerNeeds, 0);
  EXPECT_TRUE(plain->HasPass());
  EXPECT_EQ(seen,
            (std::vector<std::pair<bool, std::string>>{{true, "0/2"}, {true, "1/2"}, {true, "2/2"}, {false, "0/0"}}));
}

// Four cases in one level: a static body without a material, one with its own (ice), a bare
// collider without a body (wall) and a moving body (crate). The first and third get the ground's
// friction of 0.9, ice keeps 0.05 and the crate gets nothing.
TEST_F(LevelScript, StaticBodiesWithoutAMaterialGetTheConfiguredOne) {
  WriteAsset("materials/ground.physmat", R"({"friction": 0.9, "bounciness": 0})");
  WriteAsset("materials/ice.physmat", R"({"friction": 0.05, "bounciness": 0})");
  WriteLevel("levels/ground.prefab", "", R"(
    {"name": "static", "components": [{"type": "Rigidbody2D", "bodyType": "Static"},
                                      {"type": "BoxCollider2D"}]},
    {"name": "ice", "components": [{"type": "Rigidbody2D", "bodyType": "Static", "sharedMaterial": "materials/ice.physmat"},
                                   {"type": "BoxCollider2D"}]},
    {"name": "wall", "position": [4, 0], "components": [{"type": "BoxCollider2D"}]},
    {"name": "crate", "position": [0, 5], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]})");
  // Built by hand because the Controller helper makes its own config and offers no way to set the
  // physics material before the controller is made.
  auto config = std::make_shared<GameConfig>();
  Capter chapter;
  chapter.LevelPath = {"levels/ground.prefab"};
  config->capters.push_back(chapter);
  config->startLogoLevel = -1;
  config->physicsMaterial.path = "materials/ground.physmat";
  GameController* c = MakeController(config);
  // The count is read before the level is requested, so that WaitForEntry can tell the new entry
  // from earlier ones.
  int before = c->GameLevelMgr->enterCount;
  c->EnterLevel(0, 0, true);
  WaitForEntry(c, before);
  Frames(1);
  Level* l = c->level();
  ASSERT_NE(l, nullptr);
  auto body = [&](const char* n) { return l->gameObject()->FindChild(n)->GetComponent<Rigidbody2D>(); };
  ASSERT_TRUE(body("static")->sharedMaterial);
  EXPECT_FLOAT_EQ(body("static")->sharedMaterial->friction, 0.9f);
  EXPECT_FLOAT_EQ(body("ice")->sharedMaterial->friction, 0.05f);
  // The wall has no Rigidbody2D to hold a material, so its collider must receive it directly.
  auto* wall = l->gameObject()->FindChild("wall")->GetComponent<Collider2D>();
  ASSERT_TRUE(wall->sharedMaterial);
  EXPECT_FLOAT_EQ(wall->sharedMaterial->friction, 0.9f);
  EXPECT_FALSE(body("crate")->sharedMaterial);  // moving bodies keep what they have
  EXPECT_FALSE(l->gameObject()->FindChild("crate")->GetComponent<Collider2D>()->sharedMaterial);
}

// Body a loses both position freezes and keeps its rotation freeze, while b, frozen only in Y,
// ends up with none. Gravity, 0 in the file for a, becomes 1 once play starts.
TEST_F(LevelScript, PlayStartReleasesPositionFreezesButKeepsRotationFreezes) {
  WriteLevel("levels/crates.prefab", "", R"(
    {"name": "a", "components": [{"type": "Rigidbody2D", "gravityScale": 0,
                                  "constraints": ["FreezePositionX", "FreezePositionY", "FreezeRotation"]}]},
    {"name": "b", "components": [{"type": "Rigidbody2D", "constraints": ["FreezePositionY"]}]})");
  GameController* c = Controller({"levels/crates.prefab"});
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  c->StartPlaying();
  auto* a = l->gameObject()->FindChild("a")->GetComponent<Rigidbody2D>();
  auto* b = l->gameObject()->FindChild("b")->GetComponent<Rigidbody2D>();
  EXPECT_EQ(a->constraints(), RigidbodyConstraints2D::FreezeRotation);
  EXPECT_EQ(b->constraints(), RigidbodyConstraints2D::None);
  EXPECT_FLOAT_EQ(a->gravityScale, 1);
  // Stopping adds a full position freeze to what each body has at that time. Thus a, with its
  // rotation still frozen, reaches FreezeAll, and b gets both axes frozen although its file froze
  // only Y.
  l->StopAll();
  EXPECT_EQ(a->constraints(), RigidbodyConstraints2D::FreezeAll);
  EXPECT_EQ(b->constraints(), RigidbodyConstraints2D::FreezePosition);
}

class StoryLevel : public LevelScript {
 protected:
  void SetUp() override {
    LevelScript::SetUp();
    WriteAsset(
        "timelines/story.timeline",
        R"({"duration": 4, "tracks": [{"type": "activation", "path": "prop", "clips": [{"start": 0, "end": 4}]}]})");
    // The timeLine path "." means the level's root itself, which is where the director is put
    // below.
    WriteLevel("levels/story1.prefab", R"("nextBtn": "ui/skip", "onClickBtn": "ui/tap", "timeLine": ".")",
               R"({"name": "ui", "children": [{"name": "skip", "components": [{"type": "Button"}]},
                                               {"name": "tap", "components": [{"type": "Button"}]}]},
                  {"name": "prop"})");
    // The story's director sits on its root next to the level script.
    std::string text = ReadAsset("levels/story1.prefab");
    // Replacing zero characters inserts the director just before the Level component. The search
    // depends on the exact spelling that WriteLevel produces: if it is not found, find returns
    // npos and replace throws std::out_of_range, so the set-up cannot go on without a director.
    text.replace(text.find("{\"type\": \"Level\""), 0,
                 "{\"type\": \"PlayableDirector\", \"playableAsset\": \"timelines/story.timeline\"}, ");
    WriteAsset("levels/story1.prefab", text);
    WriteLevel("levels/level2.prefab");
  }
  // Returns the raw bytes of an asset written earlier. A file that cannot be opened gives an empty
  // string, not an error.
  std::string ReadAsset(const std::string& rel) {
    std::ifstream in(Path("assets/" + rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The story lasts 4 seconds. From 2, three taps lead to 3, then 4, and the third stays at 4
// instead of reaching 5. Skip goes from 1 straight to 4.
TEST_F(StoryLevel, TapsAddASecondEachButNeverPassTheEndAndSkipJumpsThere) {
  GameController* c = Controller({"levels/story1.prefab", "levels/level2.prefab"});
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->storyLevel());
  ASSERT_TRUE(l->timeLine);
  GameObject* skip = l->gameObject()->FindChild("ui/skip");
  EXPECT_FALSE(skip->activeSelf());
  // Paused so that the presses alone move the clock and the times can be compared exactly.
  l->timeLine->Pause();
  l->timeLine->SetTime(2);
  auto* tap = l->gameObject()->FindChild("ui/tap")->GetComponent<Button>();
  for (int i = 0; i < 3; ++i) tap->Press();
  EXPECT_DOUBLE_EQ(l->timeLine->time(), 4);
  // The skip button is hidden at first and appears once the player has tapped.
  EXPECT_TRUE(skip->activeSelf());
  l->timeLine->SetTime(1);
  skip->GetComponent<Button>()->Press();
  EXPECT_DOUBLE_EQ(l->timeLine->time(), 4);
}

// Calls the story's end directly instead of playing the timeline through. The star is there as
// soon as the call returns, while the next level takes some frames to come in.
TEST_F(StoryLevel, TheStoryEndWinsItsStarAndEntersTheNextLevel) {
  GameController* c = Controller({"levels/story1.prefab", "levels/level2.prefab"});
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  // Must be read before EndAnimation, which itself asks for the next level. Read afterwards, it
  // might already include that entry, and the wait would look for one more.
  int before = c->GameLevelMgr->enterCount;
  l->EndAnimation();
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 1);
  WaitForEntry(c, before);
  ASSERT_NE(c->level(), nullptr);
  EXPECT_EQ(c->level()->gameObject()->name, "level2(Clone)");
  EXPECT_EQ(DataMgr::GetMaxLevel(), 0);
}

}  // namespace
}  // namespace ib::test
