// The authored characters: what the level script, the placeholders and the
// characters' own code look up by name in every skin.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actors/Flower.h"
#include "drawing/PhysicsLinePainter.h"
#include "flow/StoryProps.h"
#include "platform/Animation.h"
#include "platform/Material.h"
#include "platform/Mesh.h"

namespace ib::test {
namespace {

// Holds the authored character prefabs to the names, tags, sizes and references that other code
// looks up. The first two tests load a skin with Prefab::Load and examine its object tree without
// entering a level, so a failure there points at the asset. The last test enters a level whose
// placeholders name one skin while the stored choice names another, and follows the swap through
// to the meeting of the two characters. Lookups in the state machine go by exact name through the
// two static helpers, and both skins of a character must satisfy the same list.
class CharacterPrefabs : public ActorFixture {
 protected:
  // Searches layer 0 only and compares the whole path, layer and sub-machine included, so
  // "DropBegLeft" alone would not match "Base Layer.Drop.DropBegLeft". The controller must have at
  // least one layer, because the index is not checked here.
  static bool HasState(const AnimatorController& c, const std::string& fullPath) {
    for (const auto& s : c.layers[0].states)
      if (s.fullPath == fullPath) return true;
    return false;
  }
  // Name and type must both match: a parameter of the right name authored with another type counts
  // as missing.
  static bool HasParameter(const AnimatorController& c, const std::string& name, AnimatorParameterType type) {
    for (const auto& p : c.parameters)
      if (p.name == name && p.type == type) return true;
    return false;
  }
};

TEST_F(CharacterPrefabs, EveryBoySkinHasTheBodyThePicturesAndTheStateMachine) {
  for (const char* skin : {"characters/boy_default", "characters/boy_cap"}) {
    // Names the skin in every failure of this pass. An ASSERT that fails leaves the whole test, so
    // the second skin is then not examined.
    SCOPED_TRACE(skin);
    auto prefab = Prefab::Load(skin);
    ASSERT_TRUE(prefab);
    GameObject* root = prefab->root();
    Ball* ball = root->GetComponentInChildren<Ball>(true);
    ASSERT_TRUE(ball);
    GameObject* body = ball->gameObject();
    EXPECT_EQ(body->tag, "Player");
    EXPECT_EQ(body->layer, 8) << "the sensing boxes leave out layer 8";
    EXPECT_TRUE(body->GetComponent<Rigidbody2D>());
    ASSERT_TRUE(body->GetComponent<CircleCollider2D>());
    EXPECT_FLOAT_EQ(body->GetComponent<CircleCollider2D>()->radius, 0.6f);
    ASSERT_TRUE(body->GetComponent<ConstantForce2D>());
    EXPECT_GT(body->GetComponent<ConstantForce2D>()->force.x, 0);
    // The paths below start at the body's parent, not at the body, so "boy" has to be a direct
    // child of that parent. The ASSERT keeps the lookups from going through a null parent.
    ASSERT_TRUE(body->parent());
    for (const char* path : {"boy/root", "boy/electric1", "boy/electric2"})
      EXPECT_TRUE(body->parent()->FindChild(path)) << path;
    // The electric picture exists but starts hidden, so a skin saved with it visible fails here.
    EXPECT_FALSE(body->parent()->FindChild("boy/electric1")->activeSelf());
    EXPECT_TRUE(ball->BallonCollider && ball->BallonCollider->GetComponent<BoxCollider2D>());

    Player* player = root->GetComponentInChildren<Player>(true);
    ASSERT_TRUE(player);
    // Compares identity, not mere presence: the reference must lead to the very Ball found in this
    // prefab.
    EXPECT_EQ(player->ball.get(), ball);
    ASSERT_TRUE(player->biaoqing);
    ASSERT_TRUE(player->biaoqing->sharedMaterial);
    EXPECT_EQ(player->biaoqing->sharedMaterial->shader(), ShaderKind::Face);
    auto* pick = player->GetComponentInChildren<FlowerPick>(true);
    ASSERT_TRUE(pick);
    EXPECT_TRUE(pick->lefthand && pick->rightHand && pick->flower);
    EXPECT_FALSE(pick->flower->activeSelf());

    Animator* anim = player->GetComponentInChildren<Animator>(true);
    ASSERT_TRUE(anim && anim->controller);
    EXPECT_TRUE(anim->GetComponent<BoyEvent>()) << "the events reach the model with the state machine";
    const AnimatorController& c = *anim->controller;
    // Seven bases with two sides make fourteen states. "Drop.DropBeg" with "Left" becomes "Base
    // Layer.Drop.DropBegLeft", which also fixes the sub-machine the drop states live in.
    for (const char* base : {"idle", "Happy", "Cry", "Drop.DropBeg", "Drop.DropIng", "Drop.DropEnd", "Run"})
      for (const char* side : {"Left", "Right"})
        EXPECT_TRUE(HasState(c, std::string("Base Layer.") + base + side)) << base << side;
    for (const char* s : {"Base Layer.Run", "Base Layer.FlyLeft", "Base Layer.FlyRight",
                          "Base Layer.Parkour.Parkour002", "Base Layer.Parkour.RunFwdLoop180right_nan"})
      EXPECT_TRUE(HasState(c, s)) << s;
    // The spelling is part of the contract: names are compared letter by letter, so a change in
    // the controller must go together with the code that sets the parameter.
    EXPECT_TRUE(HasParameter(c, "Foward", AnimatorParameterType::Float));
    EXPECT_TRUE(HasParameter(c, "Dropdown", AnimatorParameterType::Float));
    EXPECT_TRUE(HasParameter(c, "parkourleft", AnimatorParameterType::Trigger));
    EXPECT_TRUE(HasParameter(c, "parkourright", AnimatorParameterType::Trigger));
    // The run cycle calls OnRunClick on the model.
    bool runClick = false;
    // Matches the short name, so the state may sit in any sub-machine of layer 0. A state without
    // a clip is skipped, and a single event with this function name is enough.
    for (const auto& s : c.layers[0].states)
      if (s.name == "RunLeft" && s.clip)
        for (const auto& e : s.clip->events) runClick = runClick || e.function == "OnRunClick";
    EXPECT_TRUE(runClick);
  }
}

TEST_F(CharacterPrefabs, EveryGirlSkinHasTheBodyTheTriggerTheHeartAndTheStateMachine) {
  for (const char* skin : {"characters/girl_default", "characters/girl_bow"}) {
    SCOPED_TRACE(skin);
    auto prefab = Prefab::Load(skin);
    ASSERT_TRUE(prefab);
    GameObject* root = prefab->root();
    GirlBall* body = root->GetComponentInChildren<GirlBall>(true);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->gameObject()->tag, "Finish") << "the boy does not turn at her";
    auto* box = body->GetComponent<BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size, Vector2(0.7f, 1.4f));
    EXPECT_TRUE(body->gameObject()->FindChild("Head"));
    Switch* sw = root->GetComponentInChildren<Switch>(true);
    ASSERT_TRUE(sw);
    // The trigger object must point at the same body component that the search from the root
    // found, since the two are separate objects in the prefab.
    EXPECT_EQ(sw->GirlBall.get(), body);
    ASSERT_TRUE(sw->GetComponent<BoxCollider2D>());
    EXPECT_TRUE(sw->GetComponent<BoxCollider2D>()->isTrigger);
    EXPECT_EQ(sw->gameObject()->tag, "Finish");
    EXPECT_TRUE(PhysicsLinePainter::IsCantContactTrigger(sw->GetComponent<BoxCollider2D>()))
        << "strokes stay out of the meeting trigger";
    // Searches upwards from the trigger. A rigid body on it or on a parent would take the
    // trigger's collider as one of its own shapes.
    EXPECT_FALSE(sw->gameObject()->GetComponentInParent<Rigidbody2D>(true)) << "her trigger is no part of her body";
    EXPECT_TRUE(sw->heart);
    ASSERT_TRUE(sw->biaoqing && sw->biaoqing->sharedMaterial);
    EXPECT_EQ(sw->biaoqing->sharedMaterial->shader(), ShaderKind::Face);
    Animator* anim = sw->GetComponentInChildren<Animator>(true);
    ASSERT_TRUE(anim && anim->controller);
    // Her states carry no side suffix, unlike the boy's. Only three of the six are also required
    // to have a trigger parameter, which the next loop checks.
    for (const char* s : {"Idle", "Shake", "Tanzuo", "Drop", "Happy", "Cry"})
      EXPECT_TRUE(HasState(*anim->controller, std::string("Base Layer.") + s)) << s;
    for (const char* t : {"Idle", "Shake", "Tanzuo"})
      EXPECT_TRUE(HasParameter(*anim->controller, t, AnimatorParameterType::Trigger)) << t;
  }
}

// The slots name the default skins and the stored choice is item 1 of each list, so finding the
// cap and the bow proves that the choice wins over the prefab written in the slot.
TEST_F(CharacterPrefabs, PlaceholdersBecomeTheSkinsInUseFacingTheirWay) {
  // Assigned before Controller() is called, so that both lists have two entries by the time item 1
  // is chosen. Index 0 is the default skin and index 1 the other one.
  configure = [](GameConfig& config) {
    config.categories.boy.resize(2);
    config.categories.boy[0].prefab.path = "characters/boy_default.prefab";
    config.categories.boy[1].prefab.path = "characters/boy_cap.prefab";
    config.categories.girl.resize(2);
    config.categories.girl[0].prefab.path = "characters/girl_default.prefab";
    config.categories.girl[1].prefab.path = "characters/girl_bow.prefab";
  };
  Controller();
  DataMgr::SetCurUseItem(0, 1);
  DataMgr::SetCurUseItem(1, 1);
  // The negative forcValue is what should turn him: the checks below expect IsLeft() to be false
  // and the state idleRight, which in these assets means facing -x.
  std::string boySlot =
      "{\"name\": \"boyslot\", \"tag\": \"Player\", \"position\": [2, -1.9], \"components\": ["
      "{\"type\": \"PrefabInstance\", \"prefab\": \"characters/boy_default\", \"forcValue\": -4.5}]}";
  // The girlDir of -1 is expected to arrive as the x scale of her transform, checked below.
  std::string girlSlot =
      "{\"name\": \"girlslot\", \"tag\": \"Finish\", \"position\": [-2, -1.8], \"components\": ["
      "{\"type\": \"PrefabInstance\", \"prefab\": \"characters/girl_default\", \"girlDir\": -1}]}";
  ASSERT_TRUE(Enter({piece::Ground(-6, 6, -2.5f), boySlot, girlSlot}));
  ASSERT_TRUE(level()->boy && level()->girl);
  // Returns the name of the slot's only child. A missing slot, an empty one or one with two
  // children gives "(none)", so a default skin left standing beside the chosen one fails as well.
  auto placed = [&](const char* slot) {
    GameObject* s = Find(slot);
    return s && s->children().size() == 1 ? s->children()[0]->name : std::string("(none)");
  };
  // rfind with position 0 tests for a prefix, so anything appended to the name of the instance
  // does no harm.
  EXPECT_EQ(placed("boyslot").rfind("boy_cap", 0), 0u) << placed("boyslot");
  EXPECT_EQ(placed("girlslot").rfind("girl_bow", 0), 0u) << placed("girlslot");
  EXPECT_FALSE(ball()->IsLeft());
  EXPECT_TRUE(boyAnimator()->GetCurrentAnimatorStateInfo(0).IsName("idleRight")) << "he waits facing -x";
  EXPECT_EQ(girl()->transform()->localScale.x, -1);
  Play();
  // He starts at x 2 and she stands at -2, so he can only reach her by running towards -x.
  // Comparing the whole list also rules out a second stage report.
  Seconds(3);
  EXPECT_EQ(stages_, std::vector<std::string>{"WIN"}) << "he runs to -x and meets her";
}

}  // namespace
}  // namespace ib::test
