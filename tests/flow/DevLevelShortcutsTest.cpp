// The development shortcuts used until the in-level view and win panel exist.
#include <gtest/gtest.h>

#include <optional>

#include "common/GameWorld.h"
#include "flow/DevLevelShortcuts.h"
#include "platform/Input.h"

namespace ib::test {
namespace {

class DevShortcuts : public GameWorld {
 protected:
  void Key(ib::Key k) {
    InputEvent e{};
    e.type = InputEvent::KeyDown;
    e.key = k;
    Input::Push(e);
    Frames(1);
    e.type = InputEvent::KeyUp;
    Input::Push(e);
  }
};

TEST_F(DevShortcuts, KeysRetryAndSkipAndAWinLeadsOnAfterThePause) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 1;  // a new player enters level 0 directly
  std::vector<std::string> stages;
  GameHooks::Get().logSetStageData = [&](float, const std::string& reason) { stages.push_back(reason); };
  GameController* c = MakeController(config);
  auto* dev = GameObject::Create("dev")->AddComponent<DevLevelShortcuts>();
  dev->nextLevelDelay = 0.5f;
  WaitForEntry(c, 0);
  ASSERT_EQ(c->GetCurLevelNo(), 0);

  int before = c->GameLevelMgr->enterCount;
  Key(Key::R);
  WaitForEntry(c, before);
  EXPECT_EQ(c->GetCurLevelNo(), 0);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before + 1);
  EXPECT_EQ(stages, (std::vector<std::string>{"ENTER", "RETRY", "ENTER"}));

  before = c->GameLevelMgr->enterCount;
  Key(Key::N);
  WaitForEntry(c, before);
  EXPECT_EQ(c->GetCurLevelNo(), 1);

  before = c->GameLevelMgr->enterCount;
  c->Win();
  Frames(20);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before) << "the pause comes first";
  WaitForEntry(c, before);
  EXPECT_EQ(c->GetCurLevelNo(), 2);
}

TEST_F(DevShortcuts, AnotherLevelChangeAfterAWinDropsThePendingAdvance) {
  // Level 0 is a story: its own end wins and enters level 1; a key is pressed soon after a win.
  struct Case {
    const char* name;
    std::optional<ib::Key> key;  // none: the story's own end
    int level;                   // where the player stays
  } cases[] = {{"the story's own end", std::nullopt, 1}, {"R", Key::R, 0}, {"N", Key::N, 1}};
  for (const Case& k : cases) {
    TearDown();
    SetUp();
    auto config = MakeConfig({3}, {"0/0"});
    config->startLogoLevel = 1;
    GameController* c = MakeController(config);
    auto* dev = GameObject::Create("dev")->AddComponent<DevLevelShortcuts>();
    dev->nextLevelDelay = 0.5f;
    WaitForEntry(c, 0);
    ASSERT_TRUE(c->level() && c->level()->storyLevel()) << k.name;
    int before = c->GameLevelMgr->enterCount;
    if (k.key) {
      c->Win();
      Frames(5);
      Key(*k.key);
    } else {
      c->level()->EndAnimation();
    }
    WaitForEntry(c, before);
    Frames(60);  // well past the pause
    EXPECT_EQ(c->GetCurLevelNo(), k.level) << k.name;
    EXPECT_EQ(c->GameLevelMgr->enterCount, before + 1) << k.name;
  }
}

TEST_F(DevShortcuts, InAWindowAReturningPlayerGoesToTheCurrentLevelInsteadOfAnEmptyTitle) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 1;
  PlayerPrefs::SetInt("maxLevelKey", 1);
  PlayerPrefs::SetInt("level_0_0", 2);
  GameController* c = MakeController(config, false, false);
  auto* dev = GameObject::Create("dev")->AddComponent<DevLevelShortcuts>();
  dev->nextLevelDelay = 0.5f;
  WaitForEntry(c, 0);
  ASSERT_NE(c->level(), nullptr);
  EXPECT_EQ(c->GetCurLevelNo(), 1);
}

}  // namespace
}  // namespace ib::test
