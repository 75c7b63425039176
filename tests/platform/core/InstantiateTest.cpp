// Instantiate copies a tree and points references inside it into the copy.
#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace ib {
namespace {

// Checks what a copy made by Instantiate shares with its original and what it gets anew. Linker
// holds single references, a list and plain values, and its registration tells the copy which
// fields to carry over. The first test links a parent and child to each other and to an object
// outside the tree; the second checks where a placed copy ends up.
struct Linker : Component {
  Ref<GameObject> target;
  Ref<Linker> peer;
  std::vector<Ref<GameObject>> many;
  float speed = 1;
  int runtimeOnly = 0;  // not registered: a copy starts from the default
};
// A static object, so the fields are registered before any test runs. A new field has to be added
// here to be copied.
static RegisterComponent<Linker> kReg("TestLinker", [](auto& f) {
  f.Field("target", &Linker::target);
  f.Field("peer", &Linker::peer);
  f.Field("many", &Linker::many);
  f.Field("speed", &Linker::speed);
});

TEST(Instantiate, InternalReferencesPointIntoTheCopyAndOutsideOnesStay) {
  Engine engine;
  GameObject* outside = GameObject::Create("outside");
  GameObject* root = GameObject::Create("boy");
  GameObject* hand = GameObject::Create("hand", root);
  Linker* a = root->AddComponent<Linker>();
  Linker* b = hand->AddComponent<Linker>();
  a->target = hand;
  a->peer = b;
  // One list with both kinds of reference, so each element has to be redirected or kept on its
  // own.
  a->many = {hand, outside};
  a->speed = 3;
  a->runtimeOnly = 7;
  b->target = outside;

  GameObject* copy = Instantiate(root);
  EXPECT_EQ(copy->name, "boy(Clone)");
  GameObject* copyHand = copy->FindChild("hand");
  ASSERT_NE(copyHand, nullptr);
  EXPECT_EQ(copyHand->name, "hand");
  auto* ca = copy->GetComponent<Linker>();
  auto* cb = copyHand->GetComponent<Linker>();
  EXPECT_EQ(ca->target.get(), copyHand);
  EXPECT_EQ(ca->peer.get(), cb);
  EXPECT_EQ(ca->many[0].get(), copyHand);
  EXPECT_EQ(ca->many[1].get(), outside);
  EXPECT_EQ(cb->target.get(), outside);
  EXPECT_EQ(ca->speed, 3);
  EXPECT_EQ(ca->runtimeOnly, 0);
  // References of the original are untouched.
  EXPECT_EQ(a->target.get(), hand);
}

TEST(Instantiate, PlacedCopyUnderAParent) {
  Engine engine;
  GameObject* level = GameObject::Create("level");
  level->transform()->localPosition = {10, 0, 0};
  auto tmpl = GameObject::CreateTemplate("flower");
  GameObject* c = Instantiate(tmpl.get(), Vector3{1, 2, 0}, Vector3{0, 0, 30}, level);
  EXPECT_EQ(c->parent(), level);
  EXPECT_NEAR(c->transform()->position().x, 1, 1e-5);
  // The given position is in world space: x = 1 under a parent at 10 makes a local x of 1 - 10 =
  // -9.
  EXPECT_NEAR(c->transform()->localPosition.x, -9, 1e-5);
  EXPECT_NEAR(c->transform()->eulerAngles().z, 30, 1e-4);
  EXPECT_TRUE(c->activeInHierarchy());
}

}  // namespace
}  // namespace ib
