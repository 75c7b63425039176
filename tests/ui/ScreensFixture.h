#pragma once
// The game's screens over levels written by the test: a controller whose
// screen holder is the real one, started as the main scene starts it.
#include <string>
#include <vector>

#include "common/GameWorld.h"
#include "platform/Sprite.h"
#include "platform/UI.h"
#include "platform/UIGraphic.h"
#include "platform/UITestDriver.h"
#include "ui/Screens.h"

namespace ib::test {

/// Two screen rectangles share some area.
inline bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

/// The file name, without folder or extension, of the sprite the image at `path` shows; empty for none.
inline std::string SpriteOf(const UITestDriver& driver, const std::string& path) {
  GameObject* go = driver.Find(path);
  Image* image = go ? go->GetComponent<Image>() : nullptr;
  if (!image || !image->sprite) return "";
  std::string name = image->sprite->name.substr(image->sprite->name.find_last_of('/') + 1);
  return name.substr(0, name.find('.'));
}

class ScreensFixture : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    GameHooks::Get().onStageData = [this](float, const std::string& reason) { stages.push_back(reason); };
  }

  /// One chapter of `levels` levels, each with the given ink budget; the
  /// controller starts with the screens and enters the first level.
  void Start(int levels = 2, const std::string& inks = R"("ink1": 20, "ink2": 35, "ink3": 50)") {
    config = std::make_shared<GameConfig>();
    Capter chapter;
    for (int l = 0; l < levels; ++l) {
      std::string rel = "levels/chapter0/level" + std::to_string(l) + ".prefab";
      WriteLevel(rel, inks);
      chapter.LevelPath.push_back(rel);
    }
    config->capters.push_back(chapter);
    config->startLogoLevel = 1000;  // a fresh player plays, as below the title level
    // The nickname prompt stays away unless a test asks for it.
    config->UserInfoConfig.hintNickNameLevel.ChapterIndex = 99;
    config->UserInfoConfig.startHintLevel = 1000;
    config->UserInfoConfig.manyDayLaterHintNick = 1000;
    c = MakeController(config, false, false);
    ui = LoadScreens(c);
    ASSERT_TRUE(ui && ui->gameView && ui->black);
    view = ui->gameView.get();
    Frames(1);
    ASSERT_NE(WaitForLevel(c), nullptr);
  }

  /// Runs frames until the black cover has come and gone (at most `limit`).
  void UntilUncovered(int limit = 120) {
    Frames(2);
    for (int i = 0; i < limit && ui->black->gameObject()->activeSelf(); ++i) Frames(1);
  }

  std::shared_ptr<GameConfig> config;
  GameController* c = nullptr;
  UIMgr* ui = nullptr;
  UIGameView* view = nullptr;
  std::vector<std::string> stages;
};

}  // namespace ib::test
