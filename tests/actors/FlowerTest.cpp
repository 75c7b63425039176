// Flowers: picked by the boy and counted by the level, the flower in his
// hand, and the flower in a vase that wilts when its head is touched.
#include <gtest/gtest.h>

#include "ActorFixture.h"
#include "actors/Flower.h"
#include "platform/Mesh.h"
#include "platform/Sprite.h"
#include "platform/UIGraphic.h"
#include "ui/Screens.h"

namespace ib::test {
namespace {

using namespace piece;

// Follows a flower from the pick to the level's count, and the vase flower through its two
// exclusive ends, picked or wilted. The first test lets the boy run through real physics and
// watches the counter text, the rising flower and the one in his hand. The vase tests call the
// trigger handlers of the head and the pick area directly, so each touch happens in a chosen
// order. Both ways lead to the same level state: flowerCount against flowerNeeds decides
// HasPass().
class Flowers : public ActorFixture {};

TEST_F(Flowers, TheBoyPicksEveryFlowerOnHisWayAndTheLevelCountsThem) {
  UIMgr* ui = LoadScreens(Controller());
  ASSERT_TRUE(ui);
  Text* counter = ui->gameView->txtFlowerCount.get();
  // The spare flower is created inactive, so the level should need two, not three. The screens are
  // loaded before the level is entered, so the counter is there to show "0/2".
  ASSERT_TRUE(Enter({Ground(-6, 6, -2.5f), Boy(-4, -1.9f), Flower("f1", -2.5f, -1.9f), Flower("f2", -1, -1.7f),
                     Flower("spare", 3, 3, false)}));
  EXPECT_EQ(level()->flowerNeeds, 2);
  EXPECT_EQ(counter->text, "0/2");
  GameObject* hand = Find("boy/boy/handflower");
  ASSERT_TRUE(hand);
  EXPECT_FALSE(hand->activeSelf()) << "hidden until a flower is picked";
  GameObject* f1 = Find("f1");
  float y0 = f1->transform()->position().y;
  Play();
  // Ends on the step in which the pick switches the flower's collider off. The cap of 300 keeps a
  // boy who never arrives from hanging the test, and the count check after it then fails.
  for (int i = 0; i < 300 && f1->GetComponent<Collider2D>()->enabled(); ++i) Step();
  EXPECT_EQ(level()->flowerCount, 1);
  EXPECT_TRUE(hand->activeSelf());
  Seconds(0.25f);
  EXPECT_GT(f1->transform()->position().y, y0 + 0.5f) << "the picked flower rises";
  EXPECT_TRUE(f1->activeSelf());
  // Together with the 0.25 s above this makes 0.55 s after the pick, by which time the rise is
  // over and the flower is hidden.
  Seconds(0.3f);
  EXPECT_FALSE(f1->activeSelf());
  Seconds(1.5f);
  EXPECT_EQ(level()->flowerCount, 2);
  EXPECT_FALSE(Find("f2")->activeSelf());
  EXPECT_TRUE(level()->HasPass());
  // One flower in his hand whatever the count; it follows the front hand and faces his way.
  EXPECT_TRUE(hand->activeSelf());
  // Lets a frame pass before comparing, so the flower in his hand is measured against the current
  // pose of the moving arm.
  Frames(1);
  Vector3 handAt = Find("boy/boy/root/pose/armF/lefthand")->transform()->position();
  EXPECT_LT(Vector3::Distance(hand->transform()->position(), handAt), 1e-4f);
  EXPECT_EQ(hand->transform()->localScale, Vector3(1, 1, 1));
  EXPECT_TRUE(counter->gameObject()->activeSelf());
  EXPECT_EQ(counter->text, "2/2");
}

// Sets up one flower whose head and pick area are separate child triggers, both referring back to
// the FlowerNew on the parent. Play is not started here, so the tests alone decide who touches
// what.
class VaseFlower : public ActorFixture {
 protected:
  // The base fixture has to be set up first, since entering a level depends on it. A failed ASSERT
  // in SetUp makes gtest skip the test body, so the pointers below are not used unset after a
  // failed Enter.
  void SetUp() override {
    ActorFixture::SetUp();
    std::string flower =
        "{\"name\": \"vaseflower\", \"tag\": \"Flower\", \"position\": [2, 0], \"components\": ["
        "{\"type\": \"Rigidbody2D\", \"gravityScale\": 0},"
        "{\"type\": \"CapsuleCollider2D\", \"size\": [0.2, 1]},"
        "{\"type\": \"FlowerNew\", \"openFlower\": \"vaseflower/open\", \"closeFlower\": \"vaseflower/closed\","
        " \"flowerEffect\": \"vaseflower/effect\"}], \"children\": ["
        "{\"name\": \"open\", \"components\": [{\"type\": \"SpriteRenderer\"}]},"
        "{\"name\": \"closed\", \"components\": [{\"type\": \"SpriteRenderer\"}]},"
        "{\"name\": \"effect\"},"
        "{\"name\": \"head\", \"position\": [0, 0.5], \"components\": [{\"type\": \"CircleCollider2D\", \"radius\": "
        "0.2, \"isTrigger\": true}, {\"type\": \"FlowerHeadCheck\", \"Flower\": \"vaseflower\"}]},"
        "{\"name\": \"pick\", \"components\": [{\"type\": \"BoxCollider2D\", \"size\": [0.6, 1], \"isTrigger\": true},"
        " {\"type\": \"FlowerCheck\", \"Flower\": \"vaseflower\"}]}]}";
    ASSERT_TRUE(Enter({Boy(-3, -1.9f), flower}));
    this->flower = Find("vaseflower")->GetComponent<FlowerNew>();
    head = Find("vaseflower/head")->GetComponent<FlowerHeadCheck>();
    pick = Find("vaseflower/pick")->GetComponent<FlowerCheck>();
    boyCollider = ball()->GetComponent<Collider2D>();
  }

  /// A collider tagged `tag`, as something the head may touch.
  Collider2D* Toucher(const std::string& tag) {
    GameObject* g = GameObject::Create("toucher", level()->gameObject());
    g->tag = tag;
    // Placed far from the flower at (2, 0), so that physics adds no contact of its own to the
    // handler calls made by the test.
    g->transform()->localPosition = Vector3(-4, 5, 0);
    return g->AddComponent<BoxCollider2D>();
  }

  FlowerNew* flower = nullptr;
  FlowerHeadCheck* head = nullptr;
  FlowerCheck* pick = nullptr;
  Collider2D* boyCollider = nullptr;
};

TEST_F(VaseFlower, ItsHeadWiltsOnAnythingButItsVaseOrTheBoy) {
  ASSERT_TRUE(flower);
  EXPECT_EQ(level()->flowerNeeds, 1);
  EXPECT_TRUE(flower->openFlower->enabled());
  EXPECT_FALSE(flower->closeFlower->enabled());
  EXPECT_FALSE(flower->flowerEffect->activeSelf());
  // The two harmless tags come first because wilting is final: after the "Line" touch CanPick()
  // could no longer tell them apart.
  for (const char* tag : {"vase", "Player"}) {
    head->OnTriggerEnter2D(Toucher(tag));
    EXPECT_TRUE(flower->CanPick()) << tag;
  }
  head->OnTriggerEnter2D(Toucher("Line"));
  EXPECT_FALSE(flower->CanPick());
  EXPECT_FALSE(flower->openFlower->enabled());
  EXPECT_TRUE(flower->closeFlower->enabled());
  EXPECT_TRUE(flower->flowerEffect->activeSelf());
  // The boy reaching the wilted flower picks nothing.
  pick->OnTriggerEnter2D(boyCollider);
  EXPECT_EQ(level()->flowerCount, 0);
  EXPECT_FALSE(Find("boy/boy/handflower")->activeSelf());
  // Brackets the delay: still active 1.4 s after wilting, gone by 1.6 s.
  Seconds(1.4f);
  EXPECT_TRUE(flower->gameObject()->activeSelf());
  Seconds(0.2f);
  EXPECT_FALSE(flower->gameObject()->activeSelf());
  EXPECT_FALSE(level()->HasPass());
}

TEST_F(VaseFlower, PickedOnceItNeitherWiltsNorCountsAgain) {
  pick->OnTriggerEnter2D(Toucher("Line"));  // only the boy picks
  EXPECT_EQ(level()->flowerCount, 0);
  pick->OnTriggerEnter2D(boyCollider);
  EXPECT_EQ(level()->flowerCount, 1);
  EXPECT_TRUE(Find("boy/boy/handflower")->activeSelf());
  EXPECT_FALSE(flower->GetComponent<CapsuleCollider2D>()->enabled());
  // Both handlers run again on the picked flower: the second pick must not raise the count to 2,
  // and the head must not start the wilting.
  pick->OnTriggerEnter2D(boyCollider);
  head->OnTriggerEnter2D(Toucher("Line"));
  EXPECT_EQ(level()->flowerCount, 1);
  EXPECT_TRUE(flower->openFlower->enabled()) << "a picked flower does not wilt";
  Seconds(0.6f);
  EXPECT_FALSE(flower->gameObject()->activeSelf());
  EXPECT_GT(flower->transform()->position().y, 1.5f) << "it rose to 2 above the pick area";
  EXPECT_TRUE(level()->HasPass());
}

}  // namespace
}  // namespace ib::test
