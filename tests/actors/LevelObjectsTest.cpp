// Deadly objects, pen-blocking areas, switches, movable blocks and glass.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actors/Boli.h"
#include "actors/TriggerBase.h"
#include "common/SoundPlayer.h"
#include "platform/Mesh.h"

namespace ib::test {
namespace {

using namespace piece;

// Covers the level parts that react to touch: triggers and their switches, the movable block and
// the glass pane. Most contacts are made by calling the collision handlers with chosen colliders,
// which allows orders that physics would hardly repeat. The glass tests add real resting contact
// and advance time to follow the pane from crack to collapse. Switches act on the wires through
// their isOn flag, and a wire that is on ends the level when the boy touches it.
class LevelObjects : public ActorFixture {
 protected:
  // Creates the object without a parent, so it stands outside any entered level. The collider is
  // optional because the lack of one is itself a case to test.
  GameObject* Object(const std::string& name, bool collider, const std::string& tag = "Untagged") {
    GameObject* g = GameObject::Create(name);
    g->tag = tag;
    if (collider) g->AddComponent<BoxCollider2D>();
    return g;
  }
};

TEST_F(LevelObjects, ATriggerNeedsAColliderAndIsOneOfAKindOnItsObject) {
  GameObject* ok = Object("wire", true);
  auto* wire = ok->AddComponent<DeathTrigger>();
  // Starts with a tag of its own, so that a refused trigger that had changed the tag before being
  // dropped would be noticed.
  GameObject* bare = Object("bare", false, "Respawn");
  bare->AddComponent<UnContactTrigger>();
  GameObject* twice = Object("twice", true);
  twice->AddComponent<DeathTrigger>();
  twice->AddComponent<DeathTrigger>();
  GameObject* mixed = Object("mixed", true);
  mixed->AddComponent<DeathTrigger>();
  mixed->AddComponent<UnContactTrigger>();
  // The results are read a frame after adding, not straight after AddComponent.
  Frames(1);
  EXPECT_EQ(ok->tag, "Trigger");
  EXPECT_TRUE(wire->isOn);
  EXPECT_TRUE(wire->CantContact);
  EXPECT_EQ(bare->GetComponent<TriggerBase>(), nullptr);
  EXPECT_EQ(bare->tag, "Respawn") << "a refused component leaves the tag alone";
  EXPECT_EQ(twice->GetComponents<DeathTrigger>().size(), 1u);
  EXPECT_EQ(twice->tag, "Trigger");
  EXPECT_EQ(mixed->GetComponents<TriggerBase>().size(), 2u) << "different kinds may share an object";
  // Removing the trigger also takes back the tag that it gave the object.
  DestroyImmediate(wire);
  EXPECT_EQ(ok->tag, "Untagged");
}

TEST_F(LevelObjects, PressureSwitchFollowsEveryColliderButNeverTheBoy) {
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-4, -1.9f)}));
  Collider2D* boy = ball()->GetComponent<Collider2D>();
  GameObject* root = level()->gameObject();
  auto deadly = [&](const char* name) {
    GameObject* g = GameObject::Create(name, root);
    g->AddComponent<BoxCollider2D>();
    return g->AddComponent<DeathTrigger>();
  };
  DeathTrigger* a = deadly("a");
  DeathTrigger* b = deadly("b");
  // Both wires are turned off by hand first. Finding them on after the next frame therefore shows
  // that the switch sets its wires when it starts, not that they were on by default.
  a->isOn = b->isOn = false;
  GameObject* sw = GameObject::Create("switch", root);
  sw->AddComponent<BoxCollider2D>()->isTrigger = true;
  auto* press = sw->AddComponent<PressTriggerSwitch>();
  // The null entry stands for an empty slot in the list. Every press and release walks over it and
  // must skip it.
  press->triggers = {a, b, nullptr};
  GameObject* sw2 = GameObject::Create("once", root);
  sw2->AddComponent<BoxCollider2D>()->isTrigger = true;
  auto* once = sw2->AddComponent<DisposibleTriggerSwitch>();
  Frames(1);
  EXPECT_EQ(sw->tag, "Trigger");
  EXPECT_TRUE(a->isOn && b->isOn) << "released at start";

  Collider2D* seg1 = Object("seg1", true, "Line")->GetComponent<Collider2D>();
  Collider2D* seg2 = Object("seg2", true, "Line")->GetComponent<Collider2D>();
  press->OnTriggerEnter2D(boy);
  EXPECT_TRUE(a->isOn) << "the boy walks over it";
  press->OnTriggerEnter2D(seg1);
  press->OnTriggerEnter2D(seg2);
  EXPECT_FALSE(a->isOn || b->isOn);
  EXPECT_FALSE(press->isOn);
  // The switch does not count what lies on it: two segments entered and one left, yet the wires
  // come back on. The latest enter or exit decides.
  press->OnTriggerExit2D(seg1);
  EXPECT_TRUE(a->isOn && b->isOn) << "one leaving releases it although another still lies on it";
  press->OnTriggerExit2D(boy);
  press->OnTriggerEnter2D(seg1);
  EXPECT_FALSE(a->isOn);

  // The list is filled only after the switch has started. The exit of the segment and the boy's
  // touch that follow must both leave it pressed.
  once->triggers = {a};
  once->OnTriggerEnter2D(seg2);
  once->OnTriggerExit2D(seg2);
  once->OnTriggerEnter2D(boy);
  EXPECT_FALSE(once->isOn) << "pressed for good";

  // A switched-off wire lets the boy through; on again, it kills.
  Collision2D hit;
  hit.collider = boy;
  a->OnCollisionEnter2D(hit);
  EXPECT_FALSE(level()->GetEndState());
  Collision2D lineHit;
  lineHit.collider = seg1;
  b->OnCollisionEnter2D(lineHit);
  EXPECT_FALSE(level()->GetEndState()) << "a line touching a live wire changes nothing";
  // The release turns the wire on again, so the hit that was harmless a moment ago now ends the
  // level.
  press->OnTriggerExit2D(seg1);
  a->OnCollisionEnter2D(hit);
  EXPECT_TRUE(level()->GetEndState());
  // The end state is set at once, but the stage is read only after 0.6 s.
  Seconds(0.6f);
  EXPECT_EQ(stages_, std::vector<std::string>{"DEATHTRIGGER"});
}

// The block is 1 high and centred at y -2, so its top is at -1.5. The boy at -1.2 is above that
// and the mass stays 5. At -1.9 he is below the top, beside the block, and the mass drops to 1.
TEST_F(LevelObjects, ABlockGetsLightWhenPushedFromTheSideNotWhenStoodOn) {
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-4, -1.9f)}));
  Collider2D* boy = ball()->GetComponent<Collider2D>();
  GameObject* block = GameObject::Create("block", level()->gameObject());
  block->AddRect()->sizeDelta = Vector2(1, 1);
  block->transform()->localPosition = Vector3(0, -2, 0);
  auto* body = block->AddComponent<Rigidbody2D>();
  block->AddComponent<BoxCollider2D>();
  auto* movable = block->AddComponent<CouldMove>();
  Frames(1);
  // Set after the first frame, so the checks start from a known 5 whatever the components did at
  // their start.
  body->SetMass(5);
  Collision2D c;
  c.collider = boy;
  ContactPoint2D p;
  p.collider = boy;
  c.contacts = {p};
  ball()->transform()->SetPosition(Vector3(0, -1.2f, 0));  // above the block's top (-1.5)
  movable->OnCollisionStay2D(c);
  EXPECT_FLOAT_EQ(body->mass(), 5);
  ball()->transform()->SetPosition(Vector3(-0.9f, -1.9f, 0));  // beside it
  movable->OnCollisionStay2D(c);
  EXPECT_FLOAT_EQ(body->mass(), 1);
}

// The glass pane as levels place it: the shared prefab, sized by overrides.
const char* kGlass =
    "{\"prefab\": \"levels/props/glass\", \"name\": \"glass\", \"position\": [0, 0], \"overrides\": "
    "{\".\": {\"BoxCollider2D\": {\"size\": [2, 0.2]}}}}";

TEST_F(LevelObjects, GlassBreaksItsTimeAfterTheFirstTouchOncePlayHasStarted) {
  // A box resting on the pane falls through once the pane is gone.
  std::string box =
      "{\"name\": \"crate\", \"position\": [0, 0.4], \"components\": [{\"type\": \"Rigidbody2D\"},"
      "{\"type\": \"BoxCollider2D\", \"size\": [0.6, 0.6]}]}";
  configure = [this](GameConfig& c) { FillSound(c.gameSound, files_); };
  AddSoundPlayer();
  StartedSounds sounds;
  ASSERT_TRUE(Enter({kGlass, box, Ground(-6, 6, -4)}));
  Boli* glass = Find("glass")->GetComponent<Boli>();
  ASSERT_TRUE(glass && glass->boliRenderer && glass->wangkuangRenderer && glass->boliCollider && glass->boliAnim);
  EXPECT_EQ(glass->boliCollider->size, Vector2(2, 0.2f)) << "the level's own size";
  EXPECT_FALSE(glass->boliAnim->activeSelf());
  GameObject* crate = Find("crate");
  // Before the first stroke nothing breaks it.
  crate->GetComponent<Rigidbody2D>()->WakeUp();
  Seconds(1);
  glass->OnCollisionStay2D(Collision2D());
  EXPECT_FALSE(glass->broke);
  EXPECT_EQ(glass->boliRenderer->material()->GetFloat("_mask01"), 0);

  Play();
  EXPECT_TRUE(glass->canbroke);
  Seconds(0.1f);
  ASSERT_TRUE(glass->broke) << "the box resting on it counts as a touch";
  EXPECT_EQ(sounds.names("events"), std::vector<std::string>{"BREAKINGGLASS"});
  EXPECT_EQ(glass->boliRenderer->material()->GetFloat("_mask01"), 1);
  EXPECT_EQ(glass->boliRenderer->material()->GetFloat("_mask02"), 0);
  Seconds(0.95f);
  EXPECT_EQ(glass->boliRenderer->material()->GetFloat("_mask02"), 1);
  EXPECT_TRUE(glass->boliRenderer->enabled());
  EXPECT_LT(std::fabs(crate->transform()->position().y - 0.4f), 0.05f);
  Seconds(1);
  EXPECT_FALSE(glass->boliRenderer->enabled());
  EXPECT_FALSE(glass->wangkuangRenderer->enabled());
  EXPECT_FALSE(glass->boliCollider->enabled());
  EXPECT_TRUE(glass->boliAnim->activeSelf());
  // Takes the first shard only if there is one, so that an empty animation object fails the ASSERT
  // instead of indexing an empty list.
  GameObject* shard = glass->boliAnim->children().empty() ? nullptr : glass->boliAnim->children()[0].get();
  ASSERT_TRUE(shard);
  float shardY = shard->transform()->position().y;
  Seconds(0.5f);
  EXPECT_LT(crate->transform()->position().y, -0.5f) << "nothing holds the box any more";
  EXPECT_LT(shard->transform()->position().y, shardY - 0.3f) << "the shards fall";
  // The box kept touching the cracked pane for about two seconds, yet the sound was started only
  // once.
  EXPECT_EQ(sounds.names("events").size(), 1u);
}

// A 3D body on the pane cracks it too, without the sound; the girl resting on
// it shakes, anything else does not.
TEST_F(LevelObjects, AThreeDContactCracksTheGlassSilentlyAndShakesTheGirl) {
  configure = [this](GameConfig& c) { FillSound(c.gameSound, files_); };
  AddSoundPlayer();
  StartedSounds sounds;
  ASSERT_TRUE(Enter({kGlass, Ground(-6, 6, -4), Boy(-4, -3.4f), Girl(3, -3.3f)}));
  Boli* glass = Find("glass")->GetComponent<Boli>();
  ASSERT_TRUE(glass && girl() && girlBody());
  GameObject* stone = GameObject::Create("stone", level()->gameObject());
  // Repeated because a single request to shake her would only be recorded. Three contacts before
  // play must neither crack the pane nor reach her.
  for (int i = 0; i < 3; ++i) glass->OnCollisionStay(stone);
  EXPECT_FALSE(glass->broke) << "not before play";
  EXPECT_EQ(girl()->lastAnim, EAnimation_GIRL::Idle);

  Play();
  glass->OnCollisionStay(stone);
  EXPECT_TRUE(glass->broke);
  EXPECT_EQ(glass->boliRenderer->material()->GetFloat("_mask01"), 1);
  EXPECT_TRUE(sounds.names("events").empty());
  glass->OnCollisionStay(stone);
  EXPECT_NE(girl()->lastAnim, EAnimation_GIRL::Shake) << "a stone does not shake her";

  // Sent twice because an unforced Shake takes effect only when asked for twice in a row. The
  // frames after it let the animator enter the state.
  glass->OnCollisionStay(girlBody()->gameObject());
  glass->OnCollisionStay(girlBody()->gameObject());
  EXPECT_EQ(girl()->lastAnim, EAnimation_GIRL::Shake);
  Frames(2);
  EXPECT_TRUE(girl()->_girlAnimator->GetCurrentAnimatorStateInfo(0).IsName("Shake"));
  // A contact without an object must pass without effect, and the whole 3D path must have started
  // no sound.
  glass->OnCollisionStay(nullptr);
  EXPECT_TRUE(sounds.names("events").empty());
}

}  // namespace
}  // namespace ib::test
