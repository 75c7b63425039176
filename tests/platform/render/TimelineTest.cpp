// Timelines and the PlayableDirector: activation at authored times, playing
// controls, wrap modes, signals, animation tracks and files.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/TempDir.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/Timeline.h"

namespace ib {
namespace {

// Runs a PlayableDirector frame by frame on a small object tree and checks what its timeline does
// to the objects. A test parses a timeline from JSON, hands it to the director, calls Play and
// advances the engine by counted frames of 1/60 s, so that 60 frames are one second of story.
// Results are read from the objects' active flags and positions, from the director's time and
// state, and from a probe that records calls. The two hooks here are shared globals through which
// a test runs its own code inside those calls. The last tests cover parsing, its error messages
// and loading through a prefab.
std::function<void(const std::string&)> gOnSay;
std::function<void()> gOnEnable;

// Records what the director causes: how often the object was enabled and which strings were sent
// to it. Both callbacks record first and call the hook last, since a hook may destroy the object
// that owns this probe. Keep member access ahead of the hook.
struct TimelineTestProbe : Component {
  int enables = 0;
  std::vector<std::string> said;
  void OnEnable() override {
    ++enables;
    if (gOnEnable) gOnEnable();
  }
  void OnSay(const std::string& s) {
    said.push_back(s);
    if (gOnSay) gOnSay(s);
  }
};
// Makes OnSay callable by name, which is how a signal or clip event in the JSON reaches it:
// "function" gives the method and "arg" the string. The static object registers the type before
// any test runs.
static RegisterComponent<TimelineTestProbe> regProbe("TimelineTestProbe",
                                                     [](auto& f) { f.Method("OnSay", &TimelineTestProbe::OnSay); });

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// On a parse error the test is marked failed with the message, and the caller gets a null pointer.
std::shared_ptr<TimelineAsset> Timeline(const std::string& json) {
  std::string err;
  auto t = TimelineAsset::Parse(json, "story.timeline", err);
  EXPECT_TRUE(t) << err;
  return t;
}

// A 4-second story: the intro shows for the first second, the end mark from 3.5 s to the end.
const char* kStory = R"({"duration": 4, "tracks": [
  {"type": "activation", "path": "intro", "clips": [{"start": 0, "end": 1}]},
  {"type": "activation", "path": "props/end", "clips": [{"start": 3.5, "end": 4}]},
  {"type": "signal", "path": "caption", "events": [
    {"time": 0, "function": "OnSay", "arg": "start"},
    {"time": 1, "function": "OnSay", "arg": "a"},
    {"time": 2, "function": "OnSay", "arg": "b", "retroactive": true},
    {"time": 3, "function": "OnSay", "arg": "c"}]}]})";

class TimelineTest : public ::testing::Test {
 protected:
  // gtest calls this after the members below are built, so the whole tree exists. The end mark
  // starts off, which lets a test see the timeline switch it on, and the count is zeroed last so
  // that building the tree does not add to it.
  void SetUp() override {
    director->playableAsset = Timeline(kStory);
    end->SetActive(false);
    endProbe->enables = 0;
  }
  // The hooks hold lambdas that capture by reference from a finished test body. They are cleared
  // here, before the fixture's members are destroyed, so that neither teardown nor a later test
  // can call them.
  void TearDown() override {
    gOnSay = nullptr;
    gOnEnable = nullptr;
  }
  // Creates the object named by the last part of the path. Without a slash it goes under the
  // story; "props/end" splits at index 5, finds "props" and creates "end" below it. The parent
  // must already exist, and one slash is the deepest path handled.
  GameObject* Child(const std::string& path) {
    GameObject* parent = story;
    size_t slash = path.find('/');
    if (slash != std::string::npos) parent = story->FindChild(path.substr(0, slash));
    return GameObject::Create(path.substr(slash == std::string::npos ? 0 : slash + 1), parent);
  }
  // The declaration order matters, as members are initialised from top to bottom. The engine comes
  // before the objects, the story before the Child calls that read it, and "props" before
  // "props/end". Destruction runs the other way, so the engine goes last.
  Engine engine;
  GameObject* story = GameObject::Create("story1");
  PlayableDirector* director = story->AddComponent<PlayableDirector>();
  GameObject* intro = Child("intro");
  GameObject* props = Child("props");
  GameObject* end = Child("props/end");
  TimelineTestProbe* endProbe = end->AddComponent<TimelineTestProbe>();
  GameObject* caption = Child("caption");
  TimelineTestProbe* captionProbe = caption->AddComponent<TimelineTestProbe>();
};

// Follows the story by frame count. The end mark's clip begins at 3.5 s, which is frame 210, so
// the checks sit at 205 frames (still off) and 212 frames (on).
TEST_F(TimelineTest, ActivatesObjectsAtTheirAuthoredTimes) {
  EXPECT_DOUBLE_EQ(director->duration(), 4);
  director->Play();
  EXPECT_EQ(director->state(), PlayState::Playing);
  engine.RunFrames(30);
  EXPECT_TRUE(intro->activeSelf());
  EXPECT_FALSE(end->activeSelf());
  engine.RunFrames(35);  // 1.08 s
  EXPECT_FALSE(intro->activeSelf());
  engine.RunFrames(140);  // 3.42 s
  EXPECT_FALSE(end->activeSelf());
  engine.RunFrames(7);
  EXPECT_TRUE(end->activeSelf());
  EXPECT_EQ(endProbe->enables, 1);
  // Held at the end: still playing, the end mark stays, no second enable.
  engine.RunFrames(60);
  // 272 frames would be 4.53 s, but the time is held at the duration of 4.
  EXPECT_DOUBLE_EQ(director->time(), 4);
  EXPECT_EQ(director->state(), PlayState::Playing);
  EXPECT_TRUE(end->activeSelf());
  EXPECT_EQ(endProbe->enables, 1);
}

// Covers the clock under Pause, Resume and SetTime. A jump changes time() at once, while the
// objects follow at the next frame.
TEST_F(TimelineTest, PauseHoldsResumeGoesOnAndJumpsShowNextFrame) {
  director->Play();
  engine.RunFrames(60);
  double t = director->time();
  EXPECT_NEAR(t, 1, 1e-4);
  director->Pause();
  engine.RunFrames(30);
  EXPECT_EQ(director->state(), PlayState::Paused);
  // Compared exactly, unlike the other running times: 30 paused frames must not move the clock
  // even by a rounding error.
  EXPECT_EQ(director->time(), t);
  director->Resume();
  engine.RunFrames(6);
  EXPECT_NEAR(director->time(), t + 0.1, 1e-4);

  director->SetTime(3.5);
  EXPECT_FALSE(end->activeSelf()) << "shown at the next evaluation";
  engine.Frame(1.0 / 60);
  EXPECT_DOUBLE_EQ(director->time(), 3.5);  // the jump's frame does not also advance
  EXPECT_TRUE(end->activeSelf());

  // Three taps of a second from 2 s end at the 4-second end, not at 5.
  director->SetTime(2);
  // No frame runs between the taps, so this works because time() already returns the new value
  // after SetTime. The steps give 3, then 4, then min(5, 4) = 4.
  for (int i = 0; i < 3; ++i) director->SetTime(std::min(director->time() + 1, director->duration()));
  EXPECT_DOUBLE_EQ(director->time(), 4);
  // A time beyond the end is clamped to the duration.
  director->SetTime(99);
  EXPECT_DOUBLE_EQ(director->time(), 4);
  LogCapture log;
  // NaN cannot be clamped by comparisons, so it is refused: the time stays at 4 and one warning is
  // logged.
  director->SetTime(std::nan(""));
  EXPECT_DOUBLE_EQ(director->time(), 4);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// A jump is evaluated even while the director is paused, and it does not start it again. The jump
// lands on 4, exactly the end of the end mark's clip, which counts as inside because the timeline
// ends there too.
TEST_F(TimelineTest, SkippingToTheEndWhilePausedShowsTheEnd) {
  director->Play();
  engine.RunFrames(10);
  director->Pause();  // a caption waits for a tap
  director->SetTime(director->duration());
  engine.Frame(1.0 / 60);
  EXPECT_TRUE(end->activeSelf()) << "a range that reaches the end includes it";
  EXPECT_EQ(director->state(), PlayState::Paused);
}

// Playing fires each signal it passes, beginning with the one at time 0 on the first frame. A jump
// forward fires just the skipped signals marked retroactive.
TEST_F(TimelineTest, SignalsFireWhenPassedAndJumpsFireOnlyRetroactiveOnes) {
  director->Play();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(captionProbe->said, std::vector<std::string>{"start"});
  engine.RunFrames(89);  // 1.5 s
  EXPECT_EQ(captionProbe->said, (std::vector<std::string>{"start", "a"}));
  director->SetTime(3.5);  // skips b (retroactive) and c (not)
  // Plays on from 3.5 to the end at 4. No signal lies in that stretch, so "b" can come from
  // nothing but the jump.
  engine.RunFrames(60);
  EXPECT_EQ(captionProbe->said, (std::vector<std::string>{"start", "a", "b"}));
  // A jump back fires nothing; playing forward again fires what it passes.
  director->SetTime(0.5);
  // The first frame shows the jump and does not advance, so 59 frames lead from 0.5 to about 1.48
  // s. That passes "a" at 1 s and stays short of "b" at 2 s.
  engine.RunFrames(60);
  EXPECT_EQ(captionProbe->said, (std::vector<std::string>{"start", "a", "b", "a"}));
}

// With wrap mode None the director stops itself at the end, and each track then applies its
// postPlayback. The end mark was off before playing, so "revert" switches it off again; the intro
// was on, so "inactive" is what turns it off.
TEST_F(TimelineTest, WrapNoneStopsAppliesPostPlaybackAndCallsStoppedOnce) {
  director->playableAsset = Timeline(R"({"duration": 1, "tracks": [
      {"type": "activation", "path": "props/end", "clips": [{"start": 0, "end": 1}], "postPlayback": "revert"},
      {"type": "activation", "path": "intro", "clips": [{"start": 0.5, "end": 1}], "postPlayback": "inactive"}]})");
  director->extrapolationMode = DirectorWrapMode::None;
  int stops = 0;
  // The state is already Stopped when the callback runs, so a handler may rely on it.
  director->stopped = [&](PlayableDirector& d) {
    ++stops;
    EXPECT_EQ(d.state(), PlayState::Stopped);
  };
  director->Play();
  engine.RunFrames(30);
  EXPECT_TRUE(end->activeSelf());
  // 70 frames are 1.17 s, past the duration of 1. The time is then back at 0, the point playing
  // began from.
  engine.RunFrames(40);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(director->state(), PlayState::Stopped);
  EXPECT_DOUBLE_EQ(director->time(), 0);
  EXPECT_FALSE(end->activeSelf()) << "reverted to how it was before playing";
  EXPECT_FALSE(intro->activeSelf());
  engine.RunFrames(10);
  EXPECT_EQ(stops, 1);
  director->Stop();  // already stopped
  EXPECT_EQ(stops, 1);
}

// Loops a one-second timeline. After 70 frames the clock is at 0.17 s of the second loop, inside
// the intro's first quarter second.
TEST_F(TimelineTest, WrapLoopRepeatsAndFiresSignalsOncePerLoop) {
  director->playableAsset = Timeline(R"({"duration": 1, "tracks": [
      {"type": "signal", "path": "caption", "events": [{"time": 0.5, "function": "OnSay", "arg": "tick"}]},
      {"type": "activation", "path": "intro", "clips": [{"start": 0, "end": 0.25}]}]})");
  director->extrapolationMode = DirectorWrapMode::Loop;
  director->Play();
  engine.RunFrames(70);  // 1.17 s: second loop, intro shown again
  EXPECT_TRUE(intro->activeSelf());
  EXPECT_NEAR(director->time(), 70 / 60.0 - 1, 1e-4);
  engine.RunFrames(70);  // 2.33 s
  // At 2.33 s the signal has been passed at 0.5 and 1.5 s; the third pass would come at 2.5 s.
  EXPECT_EQ(captionProbe->said.size(), 2u);
  EXPECT_EQ(director->state(), PlayState::Playing);
}

// A clip placed at 1 s with clipIn 0.5 starts half way into its own animation. Its local time is
// the director's time minus 1 plus 0.5, so at 1.25 s it is 0.75 and the curve from 0 to 10 gives
// 7.5.
TEST_F(TimelineTest, AnimationTracksPoseAtClipTimeAndFireClipEvents) {
  GameObject* boy = Child("boy");
  auto* boyProbe = boy->AddComponent<TimelineTestProbe>();
  director->playableAsset = Timeline(R"({"duration": 2, "tracks": [
      {"type": "animation", "path": "boy", "clips": [{"start": 1, "clipIn": 0.5, "clip": {"length": 1,
        "curves": [{"type": "Transform", "property": "localPosition.x", "keys": [[0, 0], [1, 10]]}],
        "events": [{"time": 0.25, "function": "OnSay", "arg": "early"}, {"time": 0.75, "function": "OnSay", "arg": "mid"}]}}]}]})");
  // The JSON gives no duration for the clip, so it is what remains after clipIn: 1 - 0.5. The
  // assertion is fatal because the later frame counts depend on it.
  ASSERT_DOUBLE_EQ(director->playableAsset->tracks[0].clips[0].duration, 0.5);
  director->Play();
  engine.RunFrames(30);
  EXPECT_EQ(boy->transform()->localPosition.x, 0) << "not posed before the clip starts";
  engine.RunFrames(45);  // 1.25 s: local 0.75
  EXPECT_NEAR(boy->transform()->localPosition.x, 7.5f, 1e-3f);
  // Frame 75 lands on the event's time of 0.75 apart from rounding, so one more frame makes sure
  // it has been passed.
  engine.RunFrames(1);
  EXPECT_EQ(boyProbe->said, std::vector<std::string>{"mid"}) << "events before clipIn never play";
  engine.RunFrames(60);
  EXPECT_FLOAT_EQ(boy->transform()->localPosition.x, 10);  // the last pose holds after the clip
  EXPECT_EQ(boyProbe->said.size(), 1u);
}

// The signal at 1 s calls back into the test while the director is still evaluating. First the
// handler stops the director, then, in a second run from the start, it destroys the whole story.
// The remaining frames check that the engine carries on afterwards.
TEST_F(TimelineTest, CallbacksMayStopOrDestroyTheDirectorMidEvaluation) {
  director->Play();
  gOnSay = [&](const std::string& s) {
    if (s == "a") director->Stop();
  };
  engine.RunFrames(70);
  EXPECT_EQ(director->state(), PlayState::Stopped);
  EXPECT_EQ(captionProbe->said, (std::vector<std::string>{"start", "a"}));

  director->Play();
  gOnSay = [&](const std::string& s) {
    if (s == "a") DestroyImmediate(story);
  };
  engine.RunFrames(80);
  // The lookup goes by name because the fixture's pointers into the story are no longer usable
  // once it is destroyed.
  EXPECT_EQ(GameObject::Find("story1"), nullptr);
}

// The clip's first curve switches the lamp on, the lamp's OnEnable destroys the story, and the
// second curve would then pose the boy, who went with it. Evaluation has to end between the two.
TEST_F(TimelineTest, APoseThatSwitchesOnCodeDestroyingTheDirectorEndsTheEvaluation) {
  // The lamp stands beside the story, so that its code may destroy the story.
  GameObject* holder = GameObject::Create("holder");
  story->transform()->SetParent(holder->transform());
  Child("boy");
  GameObject* lamp = GameObject::Create("lamp", holder);
  lamp->AddComponent<TimelineTestProbe>();
  lamp->SetActive(false);
  // Paths in a clip start at the track's object: from the boy, "../.." leads past the story to the
  // holder, and "lamp" is found there. That is why the story was moved under the holder.
  director->playableAsset = Timeline(R"({"duration": 2, "tracks": [
      {"type": "animation", "path": "boy", "clips": [{"start": 0, "clip": {"length": 1, "curves": [
        {"path": "../../lamp", "type": "GameObject", "property": "active", "keys": [[0, 1]]},
        {"type": "Transform", "property": "localPosition.x", "keys": [[0, 1]]}]}}]}]})");
  // Set after the lamp was built and switched off, so the enable that triggers it comes from the
  // pose and not from the setup.
  gOnEnable = [&] { DestroyImmediate(story); };
  director->Play();
  engine.RunFrames(3);
  EXPECT_TRUE(lamp->activeSelf());
  EXPECT_EQ(GameObject::Find("story1"), nullptr);
  DestroyImmediate(holder);
}

// Two warnings are expected in all: one for two Play calls without a timeline, and one for the
// missing "ghost" over ten frames.
TEST_F(TimelineTest, NoTimelineAndMissingTargetsAreLoggedOnce) {
  LogCapture log;
  auto* bare = GameObject::Create("bare")->AddComponent<PlayableDirector>();
  bare->Play();
  bare->Play();
  EXPECT_EQ(bare->state(), PlayState::Stopped);
  director->playableAsset = Timeline(R"({"duration": 1, "tracks": [
      {"type": "activation", "path": "ghost", "clips": [{"start": 0, "end": 1}]},
      {"type": "activation", "path": "intro", "clips": [{"start": 0.5, "end": 1}]}]})");
  director->Play();
  engine.RunFrames(10);
  // The intro starts out active, and ten frames are 0.17 s, before its clip begins at 0.5. That it
  // is now off shows that its track was evaluated.
  EXPECT_FALSE(intro->activeSelf()) << "the other tracks still play";
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "no object 'ghost'"));
}

// Each case pairs a file's text with a fragment its error must contain. The message must also name
// the file, so that an author can find the place.
TEST(TimelineFile, RejectsBadFilesNamingThePlace) {
  const std::string cases[][2] = {
      {"nope", "not valid JSON"},
      {R"({"tracks": {}})", "tracks: must be an array"},
      {R"({"tracks": [{"type": "audio"}]})", "track 0: 'type' must be activation, animation or signal, not 'audio'"},
      {R"({"tracks": [{"type": "activation", "clips": [{"start": 2, "end": 1}]}]})", "'end' is before 'start'"},
      {R"({"tracks": [{"type": "activation", "clips": [{"end": 1}]}]})", "missing 'start'"},
      {R"({"tracks": [{"type": "activation", "clips": [], "postPlayback": "maybe"}]})", "'postPlayback'"},
      {R"({"tracks": [{"type": "signal", "events": [{"time": 1}]}]})", "event 0: needs a 'function'"},
      {R"({"tracks": [{"type": "animation", "clips": [{"start": 0}]}]})", "needs a 'clip'"},
      {R"({"tracks": [{"type": "animation", "clips": [{"start": 0, "speed": 0, "clip": {}}]}]})", "'speed'"},
      {R"({"duration": -1})", "'duration' must be a number >= 0"},
      {R"({"tracks": [{"type": "activation", "path": 3, "clips": []}]})", "'path' must be a string"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(TimelineAsset::Parse(c[0], "story.timeline", err)) << c[0];
    EXPECT_NE(err.find("story.timeline"), std::string::npos) << err;
    EXPECT_NE(err.find(c[1]), std::string::npos) << c[0] << " -> " << err;
  }
  // Without a "duration" the timeline's length comes from its contents: the clip ends at 1 + 2.5 =
  // 3.5 and the event lies at 5, so the later one counts.
  auto t = Timeline(R"({"tracks": [{"type": "activation", "clips": [{"start": 1, "duration": 2.5}]},
                                   {"type": "signal", "events": [{"time": 5, "function": "F"}]}]})");
  EXPECT_DOUBLE_EQ(t->duration, 5) << "the last clip or event ends it";
}

// Goes the whole way from a file on disk through Resources and a prefab to a playing director. The
// resource root and cache are shared by the process, so they are put back at the end.
TEST(TimelineFile, DirectorInAPrefabPlaysOnAwake) {
  namespace fs = std::filesystem;
  test::TempDir tmp("ib-timeline");
  fs::path dir = tmp.path();
  fs::create_directories(dir / "stories");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before anything loads it. "../mark" is relative to the director's object and names its
  // sibling.
  std::ofstream(dir / "stories/s1.timeline") << R"({"tracks": [
      {"type": "activation", "path": "../mark", "clips": [{"start": 0.5, "end": 2}]}]})";
  std::string oldRoot = Resources::root();
  Resources::SetRoot(dir.string());
  Resources::ClearCache();
  {
    // The engine lives in an inner block so that it is gone before the old root is restored.
    Engine engine;
    std::string err;
    auto prefab = Prefab::Parse(R"({"name": "story", "children": [
        {"name": "director", "components": [{"type": "PlayableDirector", "playableAsset": "stories/s1",
                                             "extrapolationMode": "None", "initialTime": 0.25}]},
        {"name": "mark", "active": false},
        {"name": "idle", "components": [{"type": "PlayableDirector", "playableAsset": "stories/s1",
                                         "playOnAwake": false}]}]})",
                                "story.prefab", err);
    ASSERT_TRUE(prefab) << err;
    GameObject* s = prefab->Instantiate();
    auto* d = s->FindChild("director")->GetComponent<PlayableDirector>();
    ASSERT_TRUE(d->playableAsset);
    // No frame has run yet: Instantiate alone starts the director, at its initial time.
    EXPECT_EQ(d->state(), PlayState::Playing);
    EXPECT_DOUBLE_EQ(d->time(), 0.25);
    EXPECT_EQ(s->FindChild("idle")->GetComponent<PlayableDirector>()->state(), PlayState::Stopped);
    engine.RunFrames(30);  // 0.75 s
    EXPECT_TRUE(s->FindChild("mark")->activeSelf());
    // 120 frames from 0.25 reach 2.25 s, past the end at 2 taken from the clip, so mode None has
    // stopped it.
    engine.RunFrames(90);
    EXPECT_EQ(d->state(), PlayState::Stopped);
    EXPECT_DOUBLE_EQ(d->time(), 0.25) << "a stop returns to the initial time";
  }
  Resources::SetRoot(oldRoot);
  Resources::ClearCache();
}

}  // namespace
}  // namespace ib
