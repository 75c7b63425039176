// Animation clips: reading, curve evaluation, and what a clip writes into a tree.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Animation.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"

namespace ib {
namespace {

// Feeds clips written as JSON text to AnimationClip::Parse and checks them at three depths: the
// parsed fields, the numbers a curve gives at a time, and what SampleAnimation leaves in a tree of
// objects. The tree tests share the AnimPose fixture, whose objects nest as root, arm, hand, so a
// clip sampled on root names its targets "arm" or "arm/hand". The component declared here sits on
// hand and offers a colour, a string and an asset, to cover fields set from numbers and fields set
// from text.
struct AnimTestTint : Component {
  Color color = Color::white();
  std::string label = "none";
  std::shared_ptr<TextAsset> note;
  // Goes to 1 when the component is added to an active object, and up by one each time the object
  // is switched on again.
  int enables = 0;
  void OnEnable() override { ++enables; }
};
// Curves find these fields by the quoted names, so renaming one breaks the clips below. The
// enables counter is left unregistered: only the engine's callback changes it.
static RegisterComponent<AnimTestTint> regTint("AnimTestTint", [](auto& f) {
  f.Field("color", &AnimTestTint::color);
  f.Field("label", &AnimTestTint::label);
  f.Field("note", &AnimTestTint::note);
});

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed parse
// therefore still returns null, and a caller that goes on to dereference the result should assert
// it first.
std::shared_ptr<AnimationClip> Clip(const std::string& json) {
  std::string err;
  auto c = AnimationClip::Parse(json, "test.anim", err);
  EXPECT_TRUE(c) << err;
  return c;
}

TEST(AnimClip, ReadsKeysLengthAndEvents) {
  // Keys and events are given out of time order, and keys in both spellings, the [time, value]
  // pair and the t/v object. The parser has to sort them: 1, 0, 0.5 becomes 0, 0.5, 1, and event A
  // moves ahead of B.
  auto c = Clip(R"({"loop": true,
    "curves": [{"type": "Transform", "property": "localPosition.x", "keys": [[1, 5], [0, 1], {"t": 0.5, "v": 3}]}],
    "events": [{"time": 1.5, "function": "B", "arg": 2}, {"time": 0.2, "function": "A"}]})");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->loop);
  EXPECT_FLOAT_EQ(c->length, 1.5f);  // the last event is later than the last key
  ASSERT_EQ(c->curves.size(), 1u);
  EXPECT_EQ(c->curves[0].times, (std::vector<float>{0, 0.5f, 1}));
  EXPECT_EQ(c->curves[0].dims, 1);
  ASSERT_EQ(c->events.size(), 2u);
  EXPECT_EQ(c->events[0].function, "A");
  // The argument is a JSON number in the clip but is kept as text.
  EXPECT_EQ(c->events[1].arg, "2");
  EXPECT_EQ(c->name, "test");
  EXPECT_FLOAT_EQ(Clip(R"({"length": 3, "curves": []})")->length, 3.0f);
}

TEST(AnimClip, RejectsBadFilesNamingThePlace) {
  struct Case {
    const char* json;
    const char* expect;
  };
  // Each row pairs a broken clip with a piece of the message it must cause. In the "mix" row the
  // first key holds one number and the second holds two, and a curve needs the same count in all
  // its keys.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"curves": [{"type": "Transform", "keys": [[0, 1]]}]})", "curve 0: missing 'property'"},
      {R"({"curves": [{"type": "T", "property": "p", "keys": []}]})", "'keys' must be a non-empty array"},
      {R"({"curves": [{"type": "T", "property": "p", "keys": [[-1, 0]]}]})", "key 0: time must be a number >= 0"},
      {R"({"curves": [{"type": "T", "property": "p", "keys": [[0, 1], [1, [1, 2]]]}]})", "mix values of 1 and 2"},
      {R"({"curves": [{"type": "T", "property": "p", "interp": "cubic", "keys": [[0, 1]]}]})", "'interp'"},
      {R"({"events": [{"time": 1}]})", "event 0: 'function'"},
      {R"({"length": "long"})", "'length' must be a number"},
      {R"({"loop": 1})", "'loop' must be true or false"},
  };
  for (const Case& c : cases) {
    // A fresh string per case, so a message left by an earlier row cannot satisfy this one.
    std::string err;
    EXPECT_FALSE(AnimationClip::Parse(c.json, "anims/bad.anim", err)) << c.json;
    EXPECT_NE(err.find("anims/bad.anim"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.json << " -> " << err;
  }
}

TEST(AnimClip, CurvesInterpolateLinearStepAndSmoothAndHoldTheEnds) {
  auto c = Clip(R"({"curves": [
    {"type": "T", "property": "a", "keys": [[1, 0], [3, 10]]},
    {"type": "T", "property": "b", "interp": "step", "keys": [[1, 0], [3, 10]]},
    {"type": "T", "property": "c", "interp": "smooth", "keys": [[1, 0], [3, 10]]},
    {"type": "T", "property": "d", "keys": [[0, "#FF000080"], [1, [0, 0, 1, 1]]]}]})");
  ASSERT_TRUE(c);
  struct Case {
    int curve;
    float t, want;
  };
  // With keys (1, 0) and (3, 10), time 1.5 is a quarter of the way: linear gives 2.5, and smooth
  // gives u*u*(3 - 2u) = 0.0625 * 2.5 = 0.15625, so 1.5625. Step keeps 0 until time 3 is reached.
  // Times 0 and 9 lie outside the keys and take the nearest end.
  const Case cases[] = {{0, 0, 0},  {0, 1.5f, 2.5f},    {0, 3, 10}, {0, 9, 10}, {1, 2.9f, 0},
                        {1, 3, 10}, {2, 1.5f, 1.5625f}, {2, 2, 5},  {2, 3, 10}};
  for (const Case& k : cases) {
    // No case expects -1, so an Evaluate that writes nothing is caught.
    float v = -1;
    c->curves[k.curve].Evaluate(k.t, &v);
    EXPECT_NEAR(v, k.want, 1e-4f) << "curve " << k.curve << " at " << k.t;
  }
  // Evaluate writes one float per channel, so a colour curve needs room for four. The hex key and
  // the array key blend alike: alpha goes from 128/255 to 1 and is about 0.751 halfway.
  float col[4];
  c->curves[3].Evaluate(0.5f, col);
  EXPECT_NEAR(col[0], 0.5f, 1e-4f);
  EXPECT_NEAR(col[2], 0.5f, 1e-4f);
  EXPECT_NEAR(col[3], (128 / 255.0f + 1) / 2, 1e-4f);
}

// A search started from the last key found finds what a fresh one finds,
// whatever the time does: forward, back, onto keys shared by two, outside the ends.
TEST(AnimClip, AKeySearchFromAHintFindsTheKeyAFreshSearchFinds) {
  // Built by hand, without the parser, so the test itself must keep times sorted and values at
  // dims entries per key. Two keys share time 1 with different values, which shows up a search
  // that picks the other one.
  AnimationCurve c;
  c.dims = 1;
  c.times = {0.5f, 1, 1, 2, 4};
  c.values = {0, 1, 2, 3, 4};
  const float times[] = {0, 0.5f, 0.7f, 1, 1.5f, 2, 3.9f, 4, 9, 1, 0.2f, 2.5f, 2, -1, NAN, 3};
  // Starts from -1, before the first key, through 4, the last of the five. The hint is set once
  // per pass and not reset between times, so whatever a call leaves in it feeds the next search.
  for (int start = -1; start < 5; ++start) {
    int hint = start;
    for (float t : times) {
      EXPECT_EQ(c.KeyAt(t, hint), c.KeyAt(t)) << "at " << t << ", search from key " << start;
      float fresh = -1, hinted = -1;
      c.Evaluate(t, &fresh);
      c.Evaluate(t, &hinted, hint);
      // NaN is unequal even to itself, so two NaN results would fail the comparison. The key found
      // for NaN is still compared above.
      if (!std::isnan(t)) {
        EXPECT_EQ(hinted, fresh) << "at " << t;
      }
    }
  }
}

TEST(AnimClip, LocalTimeWrapsLoopsAndHoldsOthers) {
  auto loop = Clip(R"({"length": 2, "loop": true})");
  auto once = Clip(R"({"length": 2})");
  // Two whole loops of 2 seconds are taken off 5, leaving 1. The clip that does not loop is
  // clamped to the range 0 to 2.
  EXPECT_FLOAT_EQ(loop->LocalTime(5), 1);
  EXPECT_FLOAT_EQ(once->LocalTime(5), 2);
  EXPECT_FLOAT_EQ(once->LocalTime(-1), 0);
}

// Members are initialized in the order declared, and each needs the one before it: the engine must
// exist before any object, a parent before its child, and hand before its component.
class AnimPose : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* root = GameObject::Create("root");
  GameObject* arm = GameObject::Create("arm", root);
  GameObject* hand = GameObject::Create("hand", arm);
  AnimTestTint* tint = hand->AddComponent<AnimTestTint>();
};

TEST_F(AnimPose, WritesTransformsRectsAndActiveFlags) {
  // Starts away from zero so that a curve on x alone can be seen to leave y and z as they were.
  arm->transform()->localPosition = {7, 8, 9};
  // The RectTransform curve needs a rect on hand to write to, so it is added before sampling.
  hand->AddRect();
  auto c = Clip(R"({"curves": [
    {"path": "arm", "type": "Transform", "property": "localPosition.x", "keys": [[0, 0], [1, 4]]},
    {"path": "arm", "type": "Transform", "property": "localScale", "keys": [[0, [1, 1, 1]], [1, [3, 5, 1]]]},
    {"path": "arm/hand", "type": "Transform", "property": "localEulerAngles.z", "keys": [[0, 0], [1, 90]]},
    {"path": "arm/hand", "type": "RectTransform", "property": "anchoredPosition", "keys": [[0, [0, 0]], [1, [10, 20]]]},
    {"path": "arm/hand", "type": "GameObject", "property": "active", "keys": [[0, true], [0.75, false]]}]})");
  c->SampleAnimation(root, 0.5f);
  EXPECT_EQ(arm->transform()->localPosition, Vector3(2, 8, 9));  // only x is animated
  EXPECT_EQ(arm->transform()->localScale, Vector3(2, 3, 1));
  EXPECT_FLOAT_EQ(hand->transform()->localEulerAngles.z, 45);
  EXPECT_EQ(hand->rect()->anchoredPosition, Vector2(5, 10));
  EXPECT_TRUE(hand->activeSelf());
  // Just past the 0.75 key that switches hand off.
  c->SampleAnimation(root, 0.8f);
  EXPECT_FALSE(hand->activeSelf());
  // Goes back in time: the pose follows from the time passed in, whatever was sampled before.
  c->SampleAnimation(root, 0.1f);
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_EQ(tint->enables, 2);  // switched on again through the engine, with its callback
}

TEST_F(AnimPose, WritesRegisteredFieldsByNumbersAndByJson) {
  // The note curve holds resource names as text. Both assets are registered under those names
  // first, so that sampling can turn a name into the shared asset.
  Resources::Add<TextAsset>("notes/first", std::make_shared<TextAsset>(TextAsset{"notes/first", "1"}));
  Resources::Add<TextAsset>("notes/second", std::make_shared<TextAsset>(TextAsset{"notes/second", "2"}));
  auto c = Clip(R"({"curves": [
    {"path": "arm/hand", "type": "AnimTestTint", "property": "color", "keys": [[0, [0, 0, 0, 1]], [1, [1, 0.5, 0, 1]]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "color.a", "keys": [[0, 1], [1, 0]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "label", "keys": [[0, "calm"], [0.5, "cry"]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "note", "keys": [[0, "notes/first"], [0.6, "notes/second"]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "enabled", "keys": [[0, 1], [0.9, 0]]}]})");
  // A quarter of the way, r is 0.25 and g is half that, 0.125. The label and note curves are still
  // on their first keys, as text cannot be blended.
  c->SampleAnimation(root, 0.25f);
  EXPECT_NEAR(tint->color.r, 0.25f, 1e-5f);
  EXPECT_NEAR(tint->color.g, 0.125f, 1e-5f);
  EXPECT_NEAR(tint->color.a, 0.75f, 1e-5f);  // the channel curve comes after the whole colour
  EXPECT_EQ(tint->label, "calm");
  ASSERT_TRUE(tint->note);
  EXPECT_EQ(tint->note->text, "1");
  EXPECT_TRUE(tint->enabled());
  c->SampleAnimation(root, 1);
  EXPECT_EQ(tint->label, "cry");
  EXPECT_EQ(tint->note->text, "2");
  EXPECT_FALSE(tint->enabled());
}

TEST_F(AnimPose, WritesMaterialParametersOfRenderers) {
  auto* sr = hand->AddComponent<SpriteRenderer>();
  sr->sharedMaterial = std::make_shared<Material>(ShaderKind::Face);
  // Keeps hold of the original material, to compare it after the renderer has been animated.
  auto shared = sr->sharedMaterial;
  // The second curve names the base type Renderer and must still find the SpriteRenderer on hand.
  auto c = Clip(R"({"curves": [
    {"path": "arm/hand", "type": "SpriteRenderer", "property": "material._a_bc1", "keys": [[0, 0], [1, 1]]},
    {"path": "arm/hand", "type": "Renderer", "property": "material._CheekColor.a", "keys": [[0, 0], [1, 0.5]]},
    {"path": "arm/hand", "type": "SpriteRenderer", "property": "color", "keys": [[0, "#000000"], [1, "#FFFFFF"]]}]})");
  c->SampleAnimation(root, 0.5f);
  EXPECT_FLOAT_EQ(sr->material()->GetFloat("_a_bc1"), 0.5f);
  EXPECT_FLOAT_EQ(sr->material()->GetColor("_CheekColor").a, 0.25f);
  EXPECT_NEAR(sr->color.r, 0.5f, 1e-5f);
  EXPECT_EQ(shared->GetFloat("_a_bc1", -1), 0) << "the renderer's own copy changes, not the shared material";

  // The sharedMaterial prefix writes to the shared material directly, so the result is read back
  // from there and not through material().
  auto s = Clip(R"({"curves": [
    {"path": "arm/hand", "type": "SpriteRenderer", "property": "sharedMaterial._b_e", "keys": [[0, 0.7]]}]})");
  s->SampleAnimation(root, 0);
  EXPECT_FLOAT_EQ(sr->sharedMaterial->GetFloat("_b_e"), 0.7f);
}

TEST_F(AnimPose, UnresolvedCurvesWarnAndTheRestStillAnimates) {
  // All seven curves parse, since the parser does not know the tree; targets are looked up when
  // sampling. The one good curve stands last, so an earlier failure that ended the sampling would
  // leave y unchanged.
  auto c = Clip(R"({"curves": [
    {"path": "leg", "type": "Transform", "property": "localPosition.x", "keys": [[0, 1]]},
    {"path": "arm", "type": "Transform", "property": "position", "keys": [[0, 1]]},
    {"path": "arm", "type": "NoSuchType", "property": "x", "keys": [[0, 1]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "missing", "keys": [[0, 1]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "label.x", "keys": [[0, 1]]},
    {"path": "arm/hand", "type": "AnimTestTint", "property": "color", "keys": [[0, "red"]]},
    {"path": "arm", "type": "Transform", "property": "localPosition.y", "keys": [[0, 6]]}]})");
  LogCapture log;
  c->SampleAnimation(root, 0);
  EXPECT_EQ(arm->transform()->localPosition.y, 6);
  // Taking away the errors leaves the five curves that find no target: the missing object,
  // property, component and field, and the channel asked of a string.
  EXPECT_EQ(log.Count(LogLevel::Warning) - log.Count(LogLevel::Error), 5);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "no object 'leg'"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "unknown Transform property 'position'"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "no component 'NoSuchType'"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "has no field 'missing'"));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "has no channels"));
  // A colour field fed a word goes through its file reader, which refuses it: logged, colour kept.
  EXPECT_TRUE(log.Has(LogLevel::Error, "color"));
  EXPECT_EQ(tint->color, Color::white());
}

}  // namespace
}  // namespace ib
