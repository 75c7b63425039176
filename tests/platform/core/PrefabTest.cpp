// Prefab files: a good file builds the tree; broken ones are errors that name
// the file, the object and the field, and never crash.
#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"

namespace ib {
namespace {

// Feeds prefab JSON written inside the tests to the prefab parser and checks either the tree it
// builds or the error it reports. The test component is registered under a name that the JSON
// uses, so parsing goes through the component registry to reach its fields. Nested prefabs and
// resources are looked up in an in-memory map that the fixture installs as the byte source, so a
// test fills the map before it parses or loads. Good files are instantiated and compared through
// the copy, while broken ones must give a null result and a message.
enum class Side { LEFT, RIGHT };

// Has one member for each kind of value the first test writes. The defaults matter: that test sets
// on, count and side to something else, so a field the parser skipped would show up as false, 0 or
// LEFT.
struct Walker : Component {
  bool on = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Side side = Side::LEFT;
  Vector2 offset;
  Vector3 start;
  Color tint;
  Rect area;
  std::vector<float> weights;
  std::vector<Vector2> path;
  Ref<GameObject> girl;
  Ref<Walker> buddy;
  std::shared_ptr<TextAsset> note;
};
// Runs during static initialisation, before any test. The JSON must say "TestWalker", not the C++
// type name, and the strings given here are the only field keys the broken-file cases can count
// on, which is why "sped" is unknown there.
static RegisterComponent<Walker> kReg("TestWalker", [](auto& f) {
  f.Field("on", &Walker::on);
  f.Field("count", &Walker::count);
  f.Field("speed", &Walker::speed);
  f.Field("label", &Walker::label);
  f.Enum("side", &Walker::side, {{"LEFT", Side::LEFT}, {"RIGHT", Side::RIGHT}});
  f.Field("offset", &Walker::offset);
  f.Field("start", &Walker::start);
  f.Field("tint", &Walker::tint);
  f.Field("area", &Walker::area);
  f.Field("weights", &Walker::weights);
  f.Field("path", &Walker::path);
  f.Field("girl", &Walker::girl);
  f.Field("buddy", &Walker::buddy);
  f.Field("note", &Walker::note);
});

class Prefabs : public ::testing::Test {
 protected:
  // The cache is cleared first so that nothing loaded by an earlier test can answer in place of
  // this test's files. The source looks in the map at each call, so tests can add files after this
  // has run.
  void SetUp() override {
    Resources::ClearCache();
    Resources::SetByteSource([this](const std::string& p) -> std::optional<std::string> {
      auto it = files.find(p);
      // An absent file is reported as nullopt, which keeps it distinct from a file that exists but
      // is empty.
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  // The installed source holds a pointer to this fixture, so it has to be removed before the
  // fixture is destroyed. The cache goes too, leaving nothing loaded from this test's map.
  void TearDown() override {
    Resources::SetByteSource(nullptr);
    Resources::ClearCache();
  }
  Engine engine;
  // Keys are full paths with their extension, such as "notes/hello.txt", although the JSON refers
  // to the same file as "notes/hello". googletest makes a new fixture for each test, so the map
  // starts empty.
  std::map<std::string, std::string> files;
};

TEST_F(Prefabs, EveryFieldKindAndReferencesResolve) {
  files["notes/hello.txt"] = "hi";
  // Reference paths start below the root, so "girl/body" does not include "level". The component
  // names objects that are described later in the text, so its references can only be resolved
  // once the children exist.
  std::string text = R"({
    "name": "level", "tag": "Finish", "layer": 3, "position": [1, 2], "rotation": [0, 0, 45],
    "components": [{ "type": "TestWalker", "on": true, "count": 4, "speed": 2.5, "label": "x",
      "side": "RIGHT", "offset": [1, 2], "start": [1, 2, 3], "tint": "#FF000080", "area": [0, 0, 2, 1],
      "weights": [1, 2.5], "path": [[0, 0], [1, 1]], "girl": "girl/body", "buddy": "girl",
      "note": "notes/hello" }],
    "children": [{ "name": "girl", "active": false, "components": [{ "type": "TestWalker", "enabled": false }],
                   "children": [{ "name": "body" }] }]
  })";
  std::string err;
  auto p = Prefab::Parse(text, "levels/test.prefab", err);
  ASSERT_TRUE(p) << err;
  GameObject* copy = p->Instantiate();
  EXPECT_EQ(copy->tag, "Finish");
  EXPECT_EQ(copy->layer, 3);
  EXPECT_FLOAT_EQ(copy->transform()->localEulerAngles.z, 45);
  auto* w = copy->GetComponent<Walker>();
  EXPECT_TRUE(w->on);
  EXPECT_EQ(w->count, 4);
  EXPECT_EQ(w->side, Side::RIGHT);
  // The last two hex digits of "#FF000080" are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(w->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(w->area.width, 2);
  EXPECT_EQ(w->path.size(), 2u);
  EXPECT_EQ(w->girl.get(), copy->FindChild("girl/body"));
  GameObject* girl = copy->FindChild("girl");
  // The same kind of path serves a component reference: "girl" names the object, and the field
  // receives the Walker on it, even though both are switched off.
  EXPECT_EQ(w->buddy.get(), girl->GetComponent<Walker>());
  EXPECT_FALSE(girl->activeSelf());
  EXPECT_FALSE(girl->GetComponent<Walker>()->enabled());
  ASSERT_TRUE(w->note);
  EXPECT_EQ(w->note->text, "hi");
}

TEST_F(Prefabs, NestedPrefabWithOverrides) {
  files["characters/boy.prefab"] = R"({ "name": "boy", "components": [{ "type": "TestWalker", "speed": 1 }],
    "children": [{ "name": "hand", "components": [{ "type": "TestWalker", "count": 1, "girl": "." }] }] })";
  std::string err;
  // Beside "prefab", the name and position apply to the nested root, so "boy" becomes "hero".
  // Overrides are keyed by object path inside the nested file, then component type, then field;
  // here count goes from 1 to 9 and the "girl" reference is left as the file has it.
  auto p = Prefab::Parse(R"({ "name": "level", "children": [
      { "prefab": "characters/boy", "name": "hero", "position": [3, 0],
        "overrides": { "hand": { "TestWalker": { "count": 9 } } } } ] })",
                         "levels/l.prefab", err);
  ASSERT_TRUE(p) << err;
  GameObject* level = p->Instantiate();
  GameObject* hero = level->FindChild("hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_FLOAT_EQ(hero->transform()->localPosition.x, 3);
  auto* hand = hero->FindChild("hand")->GetComponent<Walker>();
  EXPECT_EQ(hand->count, 9);
  EXPECT_EQ(hand->girl.get(), hero);  // "." is the boy file's root: the hero in the copy
}

// One bad file: a label for failure output, the JSON text, and a fragment the error must contain.
// Matching a fragment leaves the rest of the message free to change.
struct BrokenCase {
  const char* what;
  const char* text;
  const char* mustSay;
};

TEST_F(Prefabs, BrokenFilesAreErrorsNamingFileObjectAndField) {
  const BrokenCase cases[] = {
      {"not json", "{ name: ", "levels/bad.prefab: not valid JSON"},
      {"no name", R"({ "components": [] })", "needs a \"name\""},
      {"unknown type", R"({ "name": "a", "components": [{ "type": "Nope" }] })", "unknown component type 'Nope'"},
      {"unknown field", R"({ "name": "a", "components": [{ "type": "TestWalker", "sped": 1 }] })",
       "object 'a': component TestWalker: unknown field 'sped'"},
      {"wrong kind",
       R"({ "name": "a", "children": [{ "name": "b", "components": [{ "type": "TestWalker", "count": "x" }] }] })",
       "object 'a/b': component TestWalker: field 'count': expected an integer"},
      {"bad enum", R"({ "name": "a", "components": [{ "type": "TestWalker", "side": "UP" }] })", "unknown name 'UP'"},
      {"bad vector", R"({ "name": "a", "components": [{ "type": "TestWalker", "offset": [1] }] })",
       "field 'offset': expected an array of 2 numbers"},
      {"bad array element", R"({ "name": "a", "components": [{ "type": "TestWalker", "weights": [1, "2"] }] })",
       "field 'weights': element 1"},
      {"missing reference", R"({ "name": "a", "components": [{ "type": "TestWalker", "girl": "nobody" }] })",
       "no object at path 'nobody'"},
      {"missing resource", R"({ "name": "a", "components": [{ "type": "TestWalker", "note": "nothing/here" }] })",
       "cannot load resource 'nothing/here'"},
      {"bad layer", R"({ "name": "a", "layer": 40 })", "field 'layer'"},
      {"unknown object key", R"({ "name": "a", "colour": 1 })", "unknown field 'colour'"},
      {"missing nested prefab", R"({ "name": "a", "children": [{ "prefab": "none" }] })", "cannot load prefab 'none'"},
      {"bad hex colour", R"({ "name": "a", "components": [{ "type": "TestWalker", "tint": "#GG0000" }] })",
       "bad hex colour"},
      {"not an object", "[1, 2]", "a prefab must be a JSON object"},
      {"contains itself", R"({ "name": "a", "children": [{ "prefab": "levels/bad" }] })",
       "cannot contain itself: levels/bad.prefab -> levels/bad.prefab"},
      {"loop through another file", R"({ "name": "a", "children": [{ "prefab": "loop/b" }] })",
       "cannot contain itself: levels/bad.prefab -> loop/b.prefab -> levels/bad.prefab"},
      {"loop further in", R"({ "name": "a", "children": [{ "prefab": "loop/c" }] })",
       "levels/bad.prefab -> loop/c.prefab -> loop/d.prefab -> loop/c.prefab"},
      {"nested too deep", R"({ "name": "a", "children": [{ "prefab": "deep/0" }] })", "nested more than 16 deep"},
  };
  // Nested files for the loops; the file under test is itself loadable by name.
  auto nest = [&](const std::string& file, const std::string& inner) {
    files[file + ".prefab"] = R"({ "name": "n", "children": [{ "prefab": ")" + inner + R"(" }] })";
  };
  nest("loop/b", "levels/bad");
  // This loop does not include the file under test, so comparing only against the outermost file
  // would miss it. The chain must be caught when loop/c comes round again.
  nest("loop/c", "loop/d");
  nest("loop/d", "loop/c");
  // Files 0 to 18 each nest the next and 19 is a leaf, so the chain of 20 files ends without a
  // loop and only the depth limit of 16 can stop it.
  for (int i = 0; i < 19; ++i) nest("deep/" + std::to_string(i), "deep/" + std::to_string(i + 1));
  files["deep/19.prefab"] = R"({ "name": "last" })";
  LogCapture quiet;
  for (const BrokenCase& c : cases) {
    files["levels/bad.prefab"] = c.text;
    // The text under the same path changes with each case, so a cached copy from the previous one
    // must not be used.
    Resources::ClearCache();
    std::string err;
    auto p = Prefab::Parse(c.text, "levels/bad.prefab", err);
    EXPECT_FALSE(p) << c.what;
    EXPECT_NE(err.find(c.mustSay), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find("levels/bad.prefab"), std::string::npos) << c.what << ": " << err;
  }
  std::string err;
  // From deep/10 to deep/19 is ten nested files, under the limit of 16, and they are part of the
  // chain that has just failed from deep/0.
  EXPECT_TRUE(Prefab::Parse(R"({ "name": "a", "children": [{ "prefab": "deep/10" }] })", "levels/ok.prefab", err))
      << "a broken load leaves nothing behind, and ten levels of nesting are fine: " << err;
}

TEST_F(Prefabs, LoadThroughResourcesLogsAndGivesNull) {
  files["levels/broken.prefab"] = R"({ "name": "a", "components": [{ "type": "Nope" }] })";
  // Must exist before the loads, because Load takes no error string and the log is the only place
  // where the reason can be checked.
  LogCapture log;
  EXPECT_FALSE(Prefab::Load("levels/broken"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "unknown component type 'Nope'"));
  EXPECT_FALSE(Prefab::Load("levels/absent"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "'levels/absent' not found"));
}

}  // namespace
}  // namespace ib
