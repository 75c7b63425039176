// The level flow of the game controller: start-up choice, entering levels,
// advancing, winning, rank uploads, ads and switches.
#include <gtest/gtest.h>

#include <functional>

#include "common/GameWorld.h"
#include "platform/ImageIO.h"
#include "platform/Log.h"
#include "ui/Screens.h"
#include "ui/StandInAds.h"

namespace ib::test {
namespace {

// A piece of a level that restarts the level from its own frame callback, as
// the characters do when the boy falls out.
class Restarter : public Component {
 public:
  // Asks for the restart while the level that owns this component is still being updated. The flag
  // is set before the call, so a further Update of the same object cannot ask twice.
  void Update() override {
    if (done_) return;
    done_ = true;
    GameController::Instance->EnterCurrentLevel(true);
  }

 private:
  bool done_ = false;
};

class GameFlow : public GameWorld {
 protected:
  // Takes the entry count before the request, so the wait ends on the new level and not on the one
  // still in place.
  Level* Next(GameController* c) {
    int before = c->GameLevelMgr->enterCount;
    c->EnterNextLevel();
    return WaitForEntry(c, before);
  }
  // Win() takes no star count, so the stars have to be set on the controller first.
  void WinWith(GameController* c, int stars) {
    c->SetCurrStar(stars);
    c->Win();
  }
  // Counts the scene roots that carry a Level, not just the one the controller knows, so a level
  // left behind by a replaced or dropped load shows up.
  int LevelObjects() {
    int n = 0;
    for (auto& r : engine_->roots())
      if (r->GetComponent<Level>()) ++n;
    return n;
  }
};

// The highest level reached, 1, is below startLogoLevel 2, so play starts directly in a level.
// Level 0 already has 2 stars, which makes level 1 the first without any.
TEST_F(GameFlow, StartEntersTheFirstLevelWithoutStarsBelowTheTitleLevel) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 2;
  PlayerPrefs::SetInt("level_0_0", 2);
  PlayerPrefs::SetInt("maxLevelKey", 1);
  // The controller is made without its first frame so that the screens are in place before it
  // chooses how to start.
  GameController* c = MakeController(config, false, false);
  UIMgr* ui = LoadScreens(c);
  ASSERT_TRUE(ui && ui->logo);
  Level* level = WaitForLevel(c);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->gameObject()->name, "level1(Clone)");
  EXPECT_EQ(c->GetCurrentLevelIndex(), 1);
  EXPECT_FALSE(ui->logo->gameObject()->activeSelf());
  EXPECT_FALSE(ui->startView->gameObject()->activeSelf());
}

// The limit itself belongs to the title screen: the highest level 2 is not below startLogoLevel 2.
TEST_F(GameFlow, StartShowsTheTitleScreenFromTheTitleLevelOnAndLoadsNothing) {
  auto config = MakeConfig({3});
  config->startLogoLevel = 2;
  PlayerPrefs::SetInt("maxLevelKey", 2);
  GameController* c = MakeController(config, false, false);
  UIMgr* ui = LoadScreens(c);
  ASSERT_TRUE(ui && ui->logo);
  Frames(10);
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_EQ(LevelObjects(), 0);
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
}

TEST_F(GameFlow, TestSceneModeNeitherStartsScreensNorEntersALevel) {
  auto config = MakeConfig({2});
  GameController* c = MakeController(config, /*testscene=*/true, /*start=*/false);
  UIMgr* ui = LoadScreens(c);
  Frames(10);
  EXPECT_EQ(c->level(), nullptr);
  ASSERT_TRUE(ui);
  EXPECT_FALSE(ui->uiInitFinish());
  // The function switches still answer in this mode, with ads on.
  EXPECT_TRUE(c->CheckFunSwitch(GameController::EFunctionSwitch::eAd));
}

// Chapter 0 has levels 0 to 4, so index 7 falls back to 0, and the controller's own index must
// follow the level really entered instead of keeping 7.
TEST_F(GameFlow, ALevelIndexPastTheChapterEndEntersLevelZero) {
  auto config = MakeConfig({5});
  config->startLogoLevel = -1;  // title screen: no direct entry
  GameController* c = MakeController(config);
  Level* level = Enter(c, 0, 7);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->gameObject()->name, "level0(Clone)");
  EXPECT_EQ(c->GetCurrentLevelIndex(), 0);
  EXPECT_EQ(c->GetCurLevelNo(), 0);
}

TEST_F(GameFlow, EnteringAChapterThatDoesNotExistKeepsTheLevelAndLogs) {
  auto config = MakeConfig({2});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  Level* level = Enter(c, 0, 1);
  LogCapture log;
  // With one chapter only index 0 exists. Both requests must be refused before the stored position
  // changes: chapter 0, level 1 stays current, and so does the same Level object.
  c->EnterLevel(4, 0, true);
  c->EnterLevel(-1, 0, true);
  Frames(5);
  EXPECT_TRUE(log.Has(LogLevel::Error, "chapter 4"));
  EXPECT_EQ(c->level(), level);
  EXPECT_EQ(c->GetCurrentChapIndex(), 0);
  EXPECT_EQ(c->GetCurrentLevelIndex(), 1);
}

TEST_F(GameFlow, OnlyTheLastOfOverlappingLevelRequestsAppears) {
  auto config = MakeConfig({3});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  // Both requests are made before any frame runs, so the first is still loading when the second
  // replaces it. Thirty frames leave time for a stale load to appear as a second level object.
  c->EnterLevel(0, 0, true);
  c->EnterLevel(0, 2, true);
  Frames(30);
  ASSERT_NE(c->level(), nullptr);
  EXPECT_EQ(c->level()->gameObject()->name, "level2(Clone)");
  EXPECT_EQ(LevelObjects(), 1);
}

TEST_F(GameFlow, LeavingForAScreenDropsALoadUnderWay) {
  auto config = MakeConfig({2});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  // Each row is a way to leave while a load is under way. The last one reaches the title because
  // level 1 ends the only chapter, so there is no next level to enter.
  struct Case {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"ShowStart", [c] { c->ShowStart(); }},
      {"ShowNickName", [c] { c->ShowNickName(); }},
      {"ShowAdjust", [c] { c->ShowAdjust(0); }},
      {"UnloadCurrentLevel", [c] { c->UnloadCurrentLevel(); }},
      {"the title after the last level", [c] { c->EnterNextLevel(); }},
  };
  for (const Case& k : cases) {
    int before = c->GameLevelMgr->enterCount;
    c->EnterLevel(0, 1, true);  // the last level of the game, still loading
    k.leave();
    Frames(10);
    EXPECT_EQ(c->level(), nullptr) << k.name;
    EXPECT_EQ(LevelObjects(), 0) << k.name;
    // An unchanged count shows that the dropped load never completed as an entry, not merely that
    // its level was removed afterwards.
    EXPECT_EQ(c->GameLevelMgr->enterCount, before) << k.name;
  }
  EXPECT_NE(Enter(c, 0, 0), nullptr) << "a later entry still loads";
}

TEST_F(GameFlow, ALevelThatRestartsItselfFromItsOwnCallbackComesBackOnce) {
  auto config = MakeConfig({2});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  Level* first = Enter(c, 0, 1);
  ASSERT_NE(first, nullptr);
  int before = c->GameLevelMgr->enterCount;
  // Added to this instance only, not to the level's resource, so the reloaded level has no
  // Restarter and the restart cannot repeat.
  first->gameObject()->AddComponent<Restarter>();
  WaitForEntry(c, before);
  // Extra frames after the new entry, in which a second restart or a surviving old level would
  // show.
  Frames(5);
  ASSERT_NE(c->level(), nullptr);
  EXPECT_EQ(c->GameLevelMgr->enterCount, before + 1);
  EXPECT_EQ(LevelObjects(), 1);
  EXPECT_EQ(c->GetCurLevelNo(), 1);
}

TEST_F(GameFlow, NextLevelGoesOnInTheChapterThenToTheNextChapterThenToTheTitle) {
  auto config = MakeConfig({2, 1});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  UIMgr* ui = LoadScreens(c);
  ASSERT_TRUE(ui && ui->logo);
  Enter(c, 0, 0);
  ASSERT_NE(Next(c), nullptr);
  EXPECT_EQ(c->GetCurLevelNo(), 1);
  Level* first = Next(c);
  ASSERT_NE(first, nullptr);
  // The level number is the chapter times 100 plus the level: chapter 1, level 0 gives 100. The
  // object's name cannot tell the chapters apart, since both have a level0.
  EXPECT_EQ(c->GetCurLevelNo(), 100);
  EXPECT_EQ(first->gameObject()->name, "level0(Clone)");
  EXPECT_TRUE(ui->gameView->gameObject()->activeSelf());

  c->EnterNextLevel();  // past the last level of the game
  Frames(10);
  EXPECT_EQ(c->level(), nullptr);
  EXPECT_EQ(LevelObjects(), 0);
  EXPECT_TRUE(ui->logo->gameObject()->activeSelf());
  EXPECT_FALSE(ui->gameView->gameObject()->activeSelf());
  EXPECT_EQ(c->GetCurLevelNo(), 100);  // where the player was stays known
}

TEST_F(GameFlow, WinsKeepTheBestStarsAndFeedTheRewardBoxWithTheGain) {
  auto config = MakeConfig({3});
  config->startLogoLevel = -1;
  std::vector<bool> firstWins;
  GameHooks::Get().levelBoxFirstWin = [&](bool first) { firstWins.push_back(first); };
  GameController* c = MakeController(config);
  Enter(c, 0, 1);

  // The rows build on each other. A win with 0 stars counts as 1, so the box gets 1. A win with 3
  // raises the stored star from 1 to 3 and adds the gain of 2, making 3. A win with 2 is below the
  // best, so neither value changes.
  struct Case {
    int currStar, stored, box;
  } cases[] = {{0, 1, 1}, {3, 3, 3}, {2, 3, 3}};
  for (const Case& k : cases) {
    WinWith(c, k.currStar);
    EXPECT_EQ(DataMgr::GetLevelStar(0, 1), k.stored) << "win with " << k.currStar;
    EXPECT_EQ(DataMgr::OnGetRwardBoxStar(), k.box) << "win with " << k.currStar;
  }
  // Only the first of the three wins counts as the first win, although the second one improves the
  // stars.
  EXPECT_EQ(firstWins, (std::vector<bool>{true, false, false}));
  // Winning level index 1 sets the highest level to 2, the index after it, and repeated wins do
  // not push it further.
  EXPECT_EQ(DataMgr::GetMaxLevel(), 2);
}

TEST_F(GameFlow, AStoryWinStoresItsStarButNoProgressRankOrRewardBox) {
  // The entry "0/1" makes MakeConfig name that level's file story1 instead of level1.
  auto config = MakeConfig({3}, {"0/1"});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  Level* story = Enter(c, 0, 1);
  ASSERT_NE(story, nullptr);
  EXPECT_TRUE(story->storyLevel());
  WinWith(c, 3);
  EXPECT_EQ(DataMgr::GetLevelStar(0, 1), 3);
  EXPECT_EQ(DataMgr::GetMaxLevel(), 0);
  EXPECT_EQ(DataMgr::OnGetRwardBoxStar(), 0);
  // A missing key, rather than a zero score, shows that nothing was stored for the rank.
  EXPECT_FALSE(PlayerPrefs::HasKey("levelScoreKey_0_1"));
}

TEST_F(GameFlow, PlainInterstitialsNeverRunTheActionAndRewardsRunItBeforeTheRecord) {
  auto config = MakeConfig({1});
  config->startLogoLevel = -1;
  std::vector<std::string> events;
  StandInAds ads;
  GameController* c = MakeController(config);
  ads.Start(*engine_);
  // The gameplay log tells of each interstitial it sees open.
  int sink = Log::AddSink([&](LogLevel, const std::string& text) {
    if (text.rfind("记录广告开始", 0) == 0) events.push_back("interstitial");
  });
  // Kind 0 is the plain interstitial: it opens within the call, and its action must not run,
  // neither here nor after it is closed below.
  c->PlayAds(
      0, [&] { events.push_back("action"); }, -1);
  EXPECT_EQ(events, std::vector<std::string>{"interstitial"});
  UITestDriver ui(*engine_);
  Frames(20);
  // The card is closed before the next ad is asked for, so the two do not overlap.
  EXPECT_TRUE(ui.Click("AdInterstitial/Card/Close"));

  auto adRecords = [] { return GameLog::ReadLog(GameLog::LOG_TYPE::AD); };
  // The action notes how many ad records exist at the moment it runs. Reading 0 there and finding
  // one record afterwards proves the order: reward first, record second.
  c->PlayAds(
      4, [&] { events.push_back("action, records " + std::to_string(adRecords().size())); }, 3);
  Frames(30);
  EXPECT_EQ(events.size(), 1u) << "nothing until the reward is earned";
  StandInAds::Watch(*engine_, StandInAds::kVideoSeconds);
  EXPECT_EQ(events, (std::vector<std::string>{"interstitial", "action, records 0"}));
  ASSERT_EQ(adRecords().size(), 1u);
  // A result of 0 from rfind means that the record starts with this text. Its type and level are
  // the first and last arguments of PlayAds; what follows rec_id is left unchecked.
  EXPECT_EQ(adRecords()[0].rfind("&log_type=ad&type=4&level=3&rec_id=", 0), 0u) << adRecords()[0];
  Log::RemoveSink(sink);
}

TEST_F(GameFlow, FunctionSwitchesReadTheirOwnFieldAndUnknownKindsAreOff) {
  auto config = MakeConfig({1});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  using F = GameController::EFunctionSwitch;
  EXPECT_TRUE(c->CheckFunSwitch(F::eShop));
  EXPECT_TRUE(c->CheckFunSwitch(F::eAd));
  c->switchData().shop = 0;
  // A value of 2 turns the switch off just as 0 does, while 1 turns it on.
  c->switchData().ad = 2;
  EXPECT_FALSE(c->CheckFunSwitch(F::eShop));
  EXPECT_FALSE(c->CheckFunSwitch(F::eAd));
  c->switchData().shop = 1;
  EXPECT_TRUE(c->CheckFunSwitch(F::eShop));
  // The values 0 and 3 name no known switch, and the answer is off although shop is on at this
  // point.
  EXPECT_FALSE(c->CheckFunSwitch(static_cast<F>(0)));
  EXPECT_FALSE(c->CheckFunSwitch(static_cast<F>(3)));
  c->RequestSwichtData();  // a fresh default record while the request runs
  // The ad field was 2 before the request, so being on again shows that the whole record was
  // replaced.
  EXPECT_TRUE(c->CheckFunSwitch(F::eAd));
}

TEST_F(GameFlow, EnteringLogsTheEntryAndUnloadingAStoryLogsItsEnd) {
  auto config = MakeConfig({2}, {"0/0"});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  Enter(c, 0, 0);
  // Moving on unloads the story level, which is what writes the STORY record between the two
  // entries.
  Next(c);
  // Each record's reason and level, in the order they were spooled.
  std::vector<std::string> stages;
  for (const std::string& r : GameLog::ReadLog(GameLog::LOG_TYPE::STAGE)) {
    auto field = [&](const std::string& key) {
      // Skips the key with its "&" and "=", hence the size plus 2. With the "=" in the search,
      // "log" does not match "&log_type=". A value at the end of the record has no closing "&",
      // and substr then takes the rest.
      size_t at = r.find("&" + key + "=") + key.size() + 2;
      return r.substr(at, r.find('&', at) - at);
    };
    stages.push_back(field("log") + " " + field("level"));
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"ENTER 0", "STORY 0", "ENTER 1"}));
}

TEST_F(GameFlow, AThumbnailIsNamedAfterTheLevelWithOrWithoutTheCloneSuffix) {
  auto config = MakeConfig({1});
  config->startLogoLevel = -1;
  GameController* c = MakeController(config);
  Level* level = Enter(c, 0, 0);
  ASSERT_NE(level, nullptr);
  // The file is looked for right after the call, with no frames or waiting in between.
  EXPECT_TRUE(c->CaptureScreen(false));
  EXPECT_TRUE(std::filesystem::exists(Path("data/level0.png")));
  level->gameObject()->name = "l1";  // shorter than the suffix
  EXPECT_TRUE(c->CaptureScreen(false));
  EXPECT_TRUE(std::filesystem::exists(Path("data/l1.png")));
}

TEST_F(GameFlow, AWinWritesTheLevelThumbnailAsA320SquareOfTheCameraView) {
  auto config = MakeConfig({1});
  config->startLogoLevel = -1;
  // A blue square on the level's middle and a red one above the part the thumbnail keeps.
  auto quad = [](const char* colour) {
    // The mesh needs one colour for each of its four corners, so the quoted colour is repeated
    // four times below.
    std::string c = std::string("\"") + colour + "\"";
    return R"({"vertices": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0], [-0.5, 0.5, 0]],
               "triangles": [0, 1, 2, 0, 2, 3], "colors": [)" +
           c + "," + c + "," + c + "," + c + "]}";
  };
  WriteAsset("meshes/blue.mesh", quad("#0000FF"));
  WriteAsset("meshes/red.mesh", quad("#FF0000"));
  // The unit squares are scaled: blue covers x and y from -2 to 2, red covers y from 7.5 to 9.5
  // and x from -6 to 6. Red is thus wide enough to show along the top edge if the square were cut
  // too high.
  WriteLevel("levels/chapter0/level0.prefab", "", R"(
    {"name": "middle", "scale": [4, 4, 1], "components": [
      {"type": "MeshFilter", "sharedMesh": "meshes/blue.mesh"}, {"type": "MeshRenderer"}]},
    {"name": "top", "position": [0, 8.5, 0], "scale": [12, 2, 1], "components": [
      {"type": "MeshFilter", "sharedMesh": "meshes/red.mesh"}, {"type": "MeshRenderer"}]})");
  GameController* c = MakeController(config);
  Enter(c, 0, 0);
  WinWith(c, 2);
  // The win does not hold up play for the picture, so the test has to wait for the file before
  // reading it. No ".part" file may remain once it is done.
  EXPECT_TRUE(c->GameLevelMgr->WaitForThumbnail());
  EXPECT_FALSE(std::filesystem::exists(Path("data/level0.png.part")));
  auto image = LoadPng(Path("data/level0.png"));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 320);
  ASSERT_EQ(image->height, 320);
  Color middle = image->GetPixel(160, 160);
  EXPECT_LT(middle.r, 0.1f);
  EXPECT_GT(middle.b, 0.9f);
  // Rows count from the bottom, so y 317 is near the top edge. Pure red has no green, so a high
  // green value rules out the band.
  Color corner = image->GetPixel(2, 317);
  EXPECT_GT(corner.g, 0.8f) << "the background, not the red band above the square";
  // Samples every eighth pixel both ways, 40 by 40 points, which is fine enough to catch a strip
  // of the band at least 8 pixels high.
  for (int y = 0; y < 320; y += 8)
    for (int x = 0; x < 320; x += 8) ASSERT_FALSE(image->GetPixel(x, y).r > 0.9f && image->GetPixel(x, y).g < 0.2f);
  // 24-bit RGB: colour type 2 in the header chunk.
  std::ifstream in(Path("data/level0.png"), std::ios::binary);
  // A PNG starts with an 8-byte signature, then the header chunk's length and type (4 bytes each),
  // width and height (4 each). That makes 24 bytes, so the bit depth is at index 24 and the colour
  // type at 25.
  std::string head(26, '\0');
  in.read(head.data(), 26);
  EXPECT_EQ(head.substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<int>(head[24]), 8);
  EXPECT_EQ(static_cast<int>(head[25]), 2);
}

}  // namespace
}  // namespace ib::test
