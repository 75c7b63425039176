// Story props: the three looks, character placeholders and skins, the
// typing caption, the timeline's end marker and the table-reload key.
#include <gtest/gtest.h>

#include "common/GameWorld.h"
#include "flow/StoryProps.h"
#include "platform/Input.h"
#include "platform/Rigidbody2D.h"
#include "platform/Timeline.h"
#include "platform/UIGraphic.h"
#include "ui/Screens.h"

namespace ib::test {
namespace {

class StoryProps : public GameWorld {
 protected:
  // The chapter is appended to the given config, so a caller that fills in its own must leave
  // capters empty for these paths to be chapter 0.
  GameController* Controller(const std::vector<std::string>& paths, std::shared_ptr<GameConfig> config = nullptr) {
    if (!config) config = std::make_shared<GameConfig>();
    Capter chapter;
    chapter.LevelPath = paths;
    config->capters.push_back(chapter);
    config->startLogoLevel = -1;
    return MakeController(config);
  }
  // Queues a single press or release. The button then counts as held until the opposite event is
  // pushed, and a test must run a frame for the scripts to see the change.
  static void Mouse(bool down) {
    InputEvent e{};
    e.type = down ? InputEvent::MouseDown : InputEvent::MouseUp;
    Input::Push(e);
  }
  /// A root PlayableDirector playing `timeline` (inserted before the level script).
  void AddDirector(const std::string& rel, const std::string& timeline) {
    std::ifstream in(Path("assets/" + rel), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Inserts without removing anything, as the replaced length is 0. The level must already have
    // been written by WriteLevel, and must not have been entered yet: without the Level text to
    // search for, replace throws std::out_of_range.
    text.replace(text.find("{\"type\": \"Level\""), 0,
                 "{\"type\": \"PlayableDirector\", \"playableAsset\": \"" + timeline + "\"}, ");
    WriteAsset(rel, text);
  }
};

// The file has the looks the wrong way round on purpose for the first check: bare is off while
// leaves and blossom are on. Reading "100" after entry therefore shows that the script set all
// three.
TEST_F(StoryProps, PropsShowTheirLookForBeforePlayPlayAndWin) {
  WriteLevel("levels/level0.prefab", "", R"({"name": "tree", "components": [
      {"type": "Story", "start": "tree/bare", "playing": "tree/leaves", "win": "tree/blossom"}],
    "children": [{"name": "bare", "active": false}, {"name": "leaves"}, {"name": "blossom"}]})");
  GameController* c = Controller({"levels/level0.prefab"});
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  // One digit per child in the order bare, leaves, blossom, with 1 for active, so "010" means that
  // only the leaves show.
  auto shown = [&] {
    std::string s;
    for (const char* n : {"bare", "leaves", "blossom"})
      s += l->gameObject()->FindChild(std::string("tree/") + n)->activeSelf() ? "1" : "0";
    return s;
  };
  EXPECT_EQ(shown(), "100");
  c->StartPlaying();
  EXPECT_EQ(shown(), "010");
  c->Win();
  EXPECT_EQ(shown(), "001");
}

// The boy's holder names the default prefab but gets skin 1, the item in use. The crate's holder
// has neither tag and so gets the prefab it names, whatever the skins are.
TEST_F(StoryProps, PlaceholdersBecomeTheSkinInUseOnlyForTheBoyAndGirlTags) {
  WriteAsset(
      "characters/boy_default.prefab",
      R"({"name": "boy_default", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"}, {"type": "ConstantForce2D"}]})");
  WriteAsset(
      "characters/boy_skin1.prefab",
      R"({"name": "boy_skin1", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"}, {"type": "ConstantForce2D"}]})");
  WriteAsset("characters/girl_default.prefab",
             R"({"name": "girl_default", "children": [{"name": "visual", "components": [{"type": "Switch"}]}]})");
  WriteAsset("characters/crate.prefab", R"({"name": "crate"})");
  WriteLevel("levels/level0.prefab", "", R"(
    {"name": "boyHolder", "tag": "Player", "components": [
       {"type": "PrefabInstance", "prefab": "characters/boy_default.prefab", "forcValue": -2}],
     "children": [{"name": "preview"}]},
    {"name": "girlHolder", "tag": "Finish", "components": [
       {"type": "PrefabInstance", "prefab": "characters/girl_default.prefab", "girlDir": -1}]},
    {"name": "crateHolder", "components": [{"type": "PrefabInstance", "prefab": "characters/crate.prefab"}]},
    {"name": "sleeping", "active": false, "tag": "Player", "components": [
       {"type": "PrefabInstance", "prefab": "characters/crate.prefab"}]})");
  auto config = std::make_shared<GameConfig>();
  config->categories.boy.resize(2);
  config->categories.boy[0].prefab.path = "characters/boy_default.prefab";
  config->categories.boy[1].prefab.path = "characters/boy_skin1.prefab";
  config->categories.girl.resize(1);  // a girl skin without a template falls back to the placeholder's
  // Selects index 1 in category 0, the boy's. It has to be set before the level is entered, as
  // that is when the placeholders are replaced.
  DataMgr::SetCurUseItem(0, 1);
  GameController* c = Controller({"levels/level0.prefab"}, config);
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);

  GameObject* boy = l->gameObject()->FindChild("boyHolder");
  // Exactly one child: the preview from the file is gone and only the skin remains.
  ASSERT_EQ(boy->children().size(), 1u);
  GameObject* skin = boy->children()[0].get();
  EXPECT_EQ(skin->name, "boy_skin1(Clone)");
  EXPECT_EQ(skin->transform()->localPosition, Vector3(0, 0, 0));
  // The placeholder's forcValue of -2 becomes the x part of the skin's force, so the direction
  // belongs to the level and not to the skin.
  EXPECT_EQ(skin->GetComponent<ConstantForce2D>()->force, Vector2(-2, 0));

  GameObject* girl = l->gameObject()->FindChild("girlHolder");
  ASSERT_EQ(girl->children().size(), 1u);
  EXPECT_EQ(girl->children()[0]->name, "girl_default(Clone)");
  // A girlDir of -1 mirrors the girl by flipping the x scale of her visual child, not of the whole
  // character.
  EXPECT_EQ(girl->FindChild("girl_default(Clone)/visual")->transform()->localScale, Vector3(-1, 1, 1));

  EXPECT_EQ(l->gameObject()->FindChild("crateHolder")->children()[0]->name, "crate(Clone)");
  EXPECT_TRUE(l->gameObject()->FindChild("sleeping")->children().empty());  // inactive placeholders wait
}

class Caption : public StoryProps {
 protected:
  void SetUp() override {
    StoryProps::SetUp();
    // The caption is on at the start (so its script has started), off a moment, then on at 1 s.
    WriteAsset("timelines/caption.timeline", R"({"duration": 4, "tracks": [
      {"type": "activation", "path": "caption", "clips": [{"start": 0, "end": 0.1}, {"start": 1, "end": 4}]}]})");
    // Twenty letters in one second make about one letter every three frames at 60 frames a second.
    // The tests below take their bounds from this.
    WriteLevel("levels/story0.prefab", "", R"({"name": "caption", "components": [
        {"type": "Text", "text": "ABCDEFGHIJKLMNOPQRST"},
        {"type": "TextPrint", "next": "caption/next", "timeline": ".", "duration": 1}],
      "children": [{"name": "next"}]})");
    AddDirector("levels/story0.prefab", "timelines/caption.timeline");
    controller_ = Controller({"levels/story0.prefab"});
    level_ = Enter(controller_, 0, 0);
    ASSERT_NE(level_, nullptr);
    caption_ = level_->gameObject()->FindChild("caption");
    director_ = level_->GetComponent<PlayableDirector>();
    ASSERT_NE(director_, nullptr);
    // Both conditions are needed: the caption is also on during the first 0.1 seconds, so being
    // active does not prove that the second clip has begun. The limit of 120 frames stops the loop
    // if the story never gets there.
    for (int i = 0; i < 120 && (director_->time() < 1 || !caption_->activeSelf()); ++i) Frames(1);
    ASSERT_TRUE(caption_->activeSelf());
  }
  const std::string& Shown() const { return caption_->GetComponent<Text>()->text; }
  bool NextShown() const { return caption_->FindChild("next")->activeSelf(); }

  // Plain pointers into the entered level and its controller, which own nothing. They are good
  // only while that level stays loaded.
  GameController* controller_ = nullptr;
  Level* level_ = nullptr;
  GameObject* caption_ = nullptr;
  PlayableDirector* director_ = nullptr;
};

// After 30 frames, half the duration, about 10 of the 20 letters are out, and the bounds of 5 and
// 15 leave room for a few frames either way. Another 35 pass the full second. Even then the story
// stays paused, since only a tap resumes it.
TEST_F(Caption, TypesInItsDurationWhileTheStoryWaits) {
  EXPECT_EQ(director_->state(), PlayState::Paused);
  EXPECT_LT(Shown().size(), 5u);
  EXPECT_FALSE(NextShown());
  Frames(30);
  EXPECT_GT(Shown().size(), 5u);
  EXPECT_LT(Shown().size(), 15u);
  Frames(35);
  EXPECT_EQ(Shown(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(NextShown());
  EXPECT_EQ(director_->state(), PlayState::Paused);
}

TEST_F(Caption, ATapCompletesTheCaptionAndTheNextTapResumesTheStory) {
  Frames(30);
  Mouse(true);
  Frames(2);  // holding the button is one tap
  EXPECT_EQ(Shown(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(NextShown());
  EXPECT_EQ(director_->state(), PlayState::Paused);
  // The release needs a frame of its own, otherwise the next press would not be seen as a new tap.
  Mouse(false);
  Frames(1);
  Mouse(true);
  Frames(1);
  EXPECT_EQ(director_->state(), PlayState::Playing);
  Mouse(false);
  Frames(1);
}

TEST_F(StoryProps, CaptionsTypeWholeCharactersNeverPartsOfThem) {
  GameObject* go = GameObject::Create("caption");
  auto* text = go->AddComponent<Text>();
  text->text = "你好，世界！";  // six characters of three bytes each
  auto* print = go->AddComponent<TextPrint>();
  print->duration = 1;
  Frames(1);  // started: from now on each enabling types
  // Switching the object off and on enables the script again, and this starts the typing.
  go->SetActive(false);
  go->SetActive(true);
  std::vector<std::string> seen;
  // Seventy frames outlast the one-second duration, so the last text seen must be the complete
  // one.
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    if (seen.empty() || seen.back() != text->text) seen.push_back(text->text);
  }
  EXPECT_EQ(seen.back(), "你好，世界！");
  for (const std::string& s : seen) {
    EXPECT_EQ(s.size() % 3, 0u) << "a cut inside a character: " << s.size() << " bytes";
    // Each text must be a beginning of the full one. Together with a length divisible by 3, this
    // proves that only whole characters were shown.
    EXPECT_EQ(std::string("你好，世界！").compare(0, s.size(), s), 0);
  }
  // Typing one character at a time gives up to seven different texts, from empty to all six.
  // Asking for five rules out a caption that appears in one go, yet allows for a skipped step.
  EXPECT_GE(seen.size(), 5u);
}

// The marker is on from 0 to 0.1 seconds and again from 2. After 60 frames, about one second, the
// first showing is over and must not have won. The next 75 take the clock past 2 seconds, and the
// second showing brings the star and the win panel.
TEST_F(StoryProps, TheTimelinesEndMarkerWinsAPuzzleLevelWhenItIsShownAgain) {
  WriteAsset("timelines/ending.timeline", R"({"duration": 3, "tracks": [
    {"type": "activation", "path": "end", "clips": [{"start": 0, "end": 0.1}, {"start": 2, "end": 3}]}]})");
  WriteLevel("levels/level0.prefab", "", R"({"name": "end", "components": [{"type": "TimeLineEvent"}]})");
  AddDirector("levels/level0.prefab", "timelines/ending.timeline");
  GameController* c = Controller({"levels/level0.prefab"});
  UIMgr* ui = LoadScreens(c);
  ASSERT_TRUE(ui);
  Level* l = Enter(c, 0, 0);
  ASSERT_NE(l, nullptr);
  GameObject* panel = ui->gameView->winview.get();
  Frames(60);
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 0);
  EXPECT_FALSE(panel->activeSelf());
  Frames(75);
  EXPECT_EQ(DataMgr::GetLevelStar(0, 0), 1);
  EXPECT_TRUE(panel->activeSelf());
}

// The key goes down once and is held. The first reload comes within 60 frames, and the second only
// after 125 in all, just over two seconds.
TEST_F(StoryProps, HoldingRReloadsTheTablesAtMostEveryTwoSeconds) {
  int reloads = 0;
  GameHooks::Get().tablesUnloadAll = [&] { ++reloads; };
  GameObject* go = GameObject::Create("keys");
  go->AddComponent<KeyboardControl>();
  InputEvent down{};
  down.type = InputEvent::KeyDown;
  down.key = Key::R;
  Input::Push(down);
  Frames(60);
  EXPECT_EQ(reloads, 1);
  Frames(65);  // past two seconds
  EXPECT_EQ(reloads, 2);
  // Copying the press keeps the same key, so only the type has to change. The 200 frames that
  // follow exceed the two-second interval, which shows that a released key causes no further
  // reload.
  InputEvent up = down;
  up.type = InputEvent::KeyUp;
  Input::Push(up);
  Frames(200);
  EXPECT_EQ(reloads, 2);
}

}  // namespace
}  // namespace ib::test
