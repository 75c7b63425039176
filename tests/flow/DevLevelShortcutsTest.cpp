// The development keys: retry and next.
#include <gtest/gtest.h>

#include <optional>

#include "common/GameWorld.h"
#include "flow/DevLevelShortcuts.h"
#include "platform/Input.h"
#include "platform/UICanvas.h"
#include "platform/UIEventSystem.h"
#include "platform/UISelectable.h"

namespace ib::test {
namespace {

// Adds key presses to GameWorld; the tests judge a press by enterCount, which counts level
// entries, and by the current level number.
class DevShortcuts : public GameWorld {
 protected:
  // Runs one frame while the key is down so that components can see the press. The release is only
  // queued, and takes effect in the frames the caller runs next.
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

TEST_F(DevShortcuts, KeysRetryAndSkipAndAWinStaysPut) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 1;  // a new player enters level 0 directly
  std::vector<std::string> stages;
  // The hook is set before the controller exists, so the first ENTER of level 0 is recorded too.
  GameHooks::Get().onStageData = [&](float, const std::string& reason) { stages.push_back(reason); };
  GameController* c = MakeController(config);
  GameObject::Create("dev")->AddComponent<DevLevelShortcuts>();
  WaitForEntry(c, 0);
  ASSERT_EQ(c->GetCurLevelNo(), 0);

  int before = c->GameLevelMgr->enterCount;
  Key(Key::R);
  WaitForEntry(c, before);
  // A retry keeps the level number, so only the count, up by exactly one, proves that the level
  // was entered again.
  EXPECT_EQ(c->GetCurLevelNo(), 0);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before + 1);
  EXPECT_EQ(stages, (std::vector<std::string>{"ENTER", "RETRY", "ENTER"}));

  before = c->GameLevelMgr->enterCount;
  Key(Key::N);
  WaitForEntry(c, before);
  EXPECT_EQ(c->GetCurLevelNo(), 1);

  // A win leads on only through the win panel's next button.
  before = c->GameLevelMgr->enterCount;
  c->Win();
  Frames(240);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before);
  EXPECT_EQ(c->GetCurLevelNo(), 1);
}

TEST_F(DevShortcuts, KeysTypedIntoATextBoxAreText) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 1;
  GameController* c = MakeController(config);
  GameObject::Create("dev")->AddComponent<DevLevelShortcuts>();
  WaitForEntry(c, 0);
  GameObject* canvas = GameObject::Create("canvas");
  canvas->AddComponent<Canvas>();
  GameObject* box = GameObject::Create("name", canvas);
  InputField* field = box->AddComponent<InputField>();
  Frames(1);
  EventSystem::Ensure()->SetSelectedGameObject(box);
  field->ActivateInputField();
  // Without real focus the checks below would prove nothing about text boxes.
  ASSERT_TRUE(field->isFocused());

  const int before = c->GameLevelMgr->enterCount;
  Key(Key::N);
  Key(Key::R);
  Frames(60);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before);
  EXPECT_EQ(c->GetCurLevelNo(), 0);

  // The same key works again once the box gives up focus, so it was the focus that held the
  // earlier press back.
  field->DeactivateInputField();
  Key(Key::N);
  WaitForEntry(c, before);
  EXPECT_EQ(c->GetCurLevelNo(), 1);
}

}  // namespace
}  // namespace ib::test
