/*
 * Polls the keyboard once a frame and turns a key press into a level change through the global
 * controller. A press counts only while a controller with a level manager exists and no text box
 * has the focus.
 */
#include "flow/DevLevelShortcuts.h"

#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/UIEventSystem.h"
#include "platform/UISelectable.h"
#include "services/GameLog.h"

namespace ib {

namespace {
RegisterComponent<DevLevelShortcuts> reg("DevLevelShortcuts");
}  // namespace

namespace {
// Keys typed into a text box are the player's text, not commands.
bool Typing() {
  EventSystem* es = EventSystem::current();
  GameObject* go = es ? es->currentSelectedGameObject() : nullptr;
  InputField* field = go ? go->GetComponent<InputField>() : nullptr;
  return field && field->isFocused();
}
}  // namespace

void DevLevelShortcuts::Update() {
  GameController* c = GameController::Instance.get();
  if (!c || !c->GameLevelMgr || Typing()) return;
  if (Input::GetKeyDown(Key::R)) {
    Log::Info("dev: retry");
    // The retry is recorded first, while the level being left is still loaded; entering it again
    // destroys that instance.
    GameLog::SetStageData(Time::time(), StageNode::FinishLog::RETRY);
    c->EnterCurrentLevel(true);
  } else if (Input::GetKeyDown(Key::N)) {
    Log::Info("dev: next level");
    c->EnterNextLevel();
  }
}

}  // namespace ib
