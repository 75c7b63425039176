// Callback order of components: creation, enable, start, frames, destroy.
#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace ib {
namespace {

std::vector<std::string>* gLog = nullptr;

struct Recorder : Component {
  std::string id = "r";
  void Say(const std::string& what) {
    if (gLog) gLog->push_back(id + "." + what);
  }
  void Awake() override { Say("Awake"); }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void FixedUpdate() override { Say("FixedUpdate"); }
  void Update() override { Say("Update"); }
  void LateUpdate() override { Say("LateUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
};

// Makes a child object with a recorder during its first Update.
struct Spawner : Component {
  int frames = 0;
  void Update() override {
    if (frames++ == 0) {
      GameObject* g = GameObject::Create("spawned");
      g->AddComponent<Recorder>()->id = "child";
      if (gLog) gLog->push_back("spawned");
    }
  }
};

// Destroys an object at once from one of its creation callbacks.
enum class DestroyIn { Awake, OnEnable };
// What the next destroyer made takes: its callbacks may run inside AddComponent.
DestroyIn gDestroyIn = DestroyIn::OnEnable;
GameObject* gVictim = nullptr;
struct SelfDestroyer : Component {
  DestroyIn when = gDestroyIn;
  GameObject* victim = gVictim;  // its own object, or the object that holds it
  void Awake() override {
    if (when == DestroyIn::Awake && victim) DestroyImmediate(victim);
  }
  void OnEnable() override {
    if (when == DestroyIn::OnEnable && victim) DestroyImmediate(victim);
  }
};

static RegisterComponent<Recorder> kReg("TestRecorder", [](auto& f) { f.Field("id", &Recorder::id); });

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  // The log so far, without physics-step lines (their frames depend on the clock).
  std::vector<std::string> Take() {
    std::vector<std::string> l;
    for (auto& s : log)
      if (s.find("FixedUpdate") == std::string::npos) l.push_back(s);
    log.clear();
    return l;
  }
  Engine engine;
  std::vector<std::string> log;
};

TEST_F(Lifecycle, CreationAndEnableInsideAddThenStartBeforeFirstFrame) {
  GameObject* g = GameObject::Create("a");
  Recorder* r = g->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  engine.Frame(1.0 / 60);  // 0.0167 s: no fixed step yet
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
  engine.Frame(1.0 / 60);  // crosses 0.02 s: one fixed step before Update
  EXPECT_EQ(log, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  Take();
  r->SetEnabled(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable"}));
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));
}

TEST_F(Lifecycle, AllCreationsOfALoadedTreeRunBeforeAnyStart) {
  auto tmpl = GameObject::CreateTemplate("root");
  tmpl->AddComponent<Recorder>()->id = "a";
  auto child = GameObject::CreateTemplate("child");
  Engine::AttachTemplateChild(tmpl.get(), std::move(child));
  tmpl->children()[0]->AddComponent<Recorder>()->id = "b";
  Instantiate(tmpl.get());
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  engine.Frame(1.0 / 60);
  auto l = Take();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "a.Start");
  EXPECT_EQ(l[1], "b.Start");
}

TEST_F(Lifecycle, ObjectMadeDuringAFrameStartsBeforeTheAfterFramePass) {
  GameObject::Create("s")->AddComponent<Spawner>();
  engine.Frame(1.0 / 60);
  // Creation and enable run inside AddComponent (before the id is set), start before the after-frame pass.
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable", "spawned", "child.Start", "child.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectsWaitForActivation) {
  GameObject* g = GameObject::Create("a");
  g->SetActive(false);
  g->AddComponent<Recorder>();
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(Take().empty());
  g->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  // A child of an inactive parent is inactive in the hierarchy.
  GameObject* p = GameObject::Create("p");
  p->SetActive(false);
  GameObject* c = GameObject::Create("c", p);
  EXPECT_TRUE(c->activeSelf());
  EXPECT_FALSE(c->activeInHierarchy());
  // A disabled component gets creation at activation but no enable or start.
  GameObject* d = GameObject::Create("d");
  d->SetActive(false);
  d->AddComponent<Recorder>()->SetEnabled(false);
  Take();
  d->SetActive(true);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrameAndDestroyImmediateDoesNot) {
  GameObject* g = GameObject::Create("a");
  g->AddComponent<Recorder>();
  Ref<GameObject> ref = g;
  engine.Frame(1.0 / 60);
  Take();
  Destroy(g);
  EXPECT_TRUE(ref);  // still here until the frame ends
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));

  GameObject* h = GameObject::Create("b");
  Recorder* r = h->AddComponent<Recorder>();
  Ref<Recorder> rr = r;
  Take();
  DestroyImmediate(h);
  EXPECT_FALSE(rr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));

  // An object that was never active gets no destruction callback.
  GameObject* i = GameObject::Create("c");
  i->SetActive(false);
  i->AddComponent<Recorder>();
  DestroyImmediate(i);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, FindByNamePathAndTagSkipsInactive) {
  GameObject* boy = GameObject::Create("boy");
  GameObject* root = GameObject::Create("root", boy);
  root->tag = "Player";
  EXPECT_EQ(GameObject::Find("boy/root"), root);
  EXPECT_EQ(GameObject::Find("root"), root);
  EXPECT_EQ(GameObject::FindWithTag("Player"), root);
  EXPECT_EQ(boy->transform()->Find("root"), root->transform());
  root->SetActive(false);
  EXPECT_EQ(GameObject::Find("root"), nullptr);
  EXPECT_EQ(boy->GetComponentInChildren<Recorder>(), nullptr);
  root->AddComponent<Recorder>();
  EXPECT_EQ(boy->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(boy->GetComponentInChildren<Recorder>(true), nullptr);
  EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 0u);
  EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 1u);
}

TEST_F(Lifecycle, TransformsComposeThroughParents) {
  GameObject* p = GameObject::Create("p");
  p->transform()->localPosition = {1, 2, 0};
  p->transform()->localEulerAngles = {0, 0, 90};
  p->transform()->localScale = {2, 2, 1};
  GameObject* c = GameObject::Create("c", p);
  c->transform()->localPosition = {1, 0, 0};
  Vector3 w = c->transform()->position();
  EXPECT_NEAR(w.x, 1, 1e-5);
  EXPECT_NEAR(w.y, 4, 1e-5);
  c->transform()->SetPosition({5, 5, 0});
  EXPECT_NEAR(c->transform()->position().x, 5, 1e-5);
  EXPECT_NEAR(c->transform()->position().y, 5, 1e-5);
  c->SetParent(nullptr, true);
  EXPECT_NEAR(c->transform()->localPosition.x, 5, 1e-5);
  EXPECT_NEAR(c->transform()->eulerAngles().z, 90, 1e-4);
}

}  // namespace
}  // namespace ib

namespace ib {
namespace {

// An interface as a second base: its pointer differs from the component's,
// and by a different amount in each class.
struct Pressable {
  virtual ~Pressable() = default;
  virtual int Press() = 0;
};
struct Plain : Component {
  double pad[3] = {};
};
struct PlainButton : Plain, Pressable {
  int Press() override { return 7; }
};
struct SmallButton : Component, Pressable {
  int Press() override { return 9; }
};

TEST_F(Lifecycle, LookupsByTypeFindBasesAndInterfacesAtTheirOwnAddress) {
  GameObject* g = GameObject::Create("g");
  Recorder* r = g->AddComponent<Recorder>();
  PlainButton* pb = g->AddComponent<PlainButton>();
  SmallButton* sb = g->AddComponent<SmallButton>();
  GameObject* lone = GameObject::Create("lone", g);
  SmallButton* sb2 = lone->AddComponent<SmallButton>();
  // Twice over: the first answer is worked out, the second remembered.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(g->GetComponent<Plain>(), pb);
    EXPECT_EQ(g->GetComponent<PlainButton>(), pb);
    EXPECT_EQ(g->GetComponent<Component>(), r);
    std::vector<int> presses;
    for (Pressable* p : g->GetComponentsInChildren<Pressable>()) presses.push_back(p->Press());
    EXPECT_EQ(presses, (std::vector<int>{7, 9, 9}));
    EXPECT_EQ(lone->GetComponent<Pressable>(), static_cast<Pressable*>(sb2));
    EXPECT_EQ(lone->GetComponent<Plain>(), nullptr);
    EXPECT_EQ(lone->GetComponentInParent<PlainButton>(), pb);
  }
  DestroyImmediate(pb);
  EXPECT_EQ(g->GetComponent<Plain>(), nullptr);
  EXPECT_EQ(g->GetComponent<Pressable>(), static_cast<Pressable*>(sb));
}

struct LateSystem : EngineSystem {
  int renders = 0;
  void OnRender() override { ++renders; }
};
// Adds another system from inside a hook, as the first canvas made in a
// physics callback would.
struct AddingSystem : EngineSystem {
  void OnPhysicsStep(float) override {
    if (Engine::Current()->GetSystem<LateSystem>() == nullptr)
      Engine::Current()->AddSystem(std::make_unique<LateSystem>());
  }
};

TEST_F(Lifecycle, ACreationCallbackMayDestroyItsOwnObjectOrItsParent) {
  using When = DestroyIn;
  struct Case {
    const char* what;
    When when;
    bool parentDies;    // the callback destroys the parent instead of its own object
    bool byActivation;  // switched on by SetActive (else by AddComponent)
  };
  const Case cases[] = {
      {"OnEnable on add destroys itself", When::OnEnable, false, false},
      {"Awake on add destroys itself", When::Awake, false, false},
      {"OnEnable on activation destroys itself", When::OnEnable, false, true},
      {"Awake on activation destroys itself", When::Awake, false, true},
      {"OnEnable on activation destroys the parent", When::OnEnable, true, true},
      {"Awake on activation destroys the parent", When::Awake, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* parent = GameObject::Create("parent");
    GameObject* g = GameObject::Create("doomed", parent);
    // A sibling after it: the activation must not walk on into freed objects.
    GameObject::Create("after", parent)->AddComponent<Recorder>()->id = "after";
    if (c.byActivation) g->SetActive(false);
    GameObject* victim = c.parentDies ? parent : g;
    Ref<GameObject> parentAlive(parent);
    gDestroyIn = c.when;
    gVictim = victim;
    g->AddComponent<SelfDestroyer>();
    if (c.byActivation) {
      // A recorder behind it on the same object would be switched on next.
      g->AddComponent<Recorder>()->id = "behind";
      g->SetActive(true);
    }
    engine.Frame(1.0 / 60);  // the queued starts run without touching what is gone
    EXPECT_EQ(GameObject::Find("doomed"), nullptr);
    EXPECT_EQ(parentAlive.get() != nullptr, !c.parentDies);
    if (parentAlive) DestroyImmediate(parent);
    Take();
  }
}

TEST(EngineSystems, ASystemAddedDuringAHookJoinsSafely) {
  Engine engine;
  engine.AddSystem(std::make_unique<AddingSystem>());
  engine.RunFrames(5);
  ASSERT_NE(engine.GetSystem<LateSystem>(), nullptr);
  EXPECT_GE(engine.GetSystem<LateSystem>()->renders, 3);
}

}  // namespace
}  // namespace ib
