// Reading the configurations: authored files, initial values, broken files,
// and the lookups on the records.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataFixture.h"
#include "data/GameConfig.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace ib::test {
namespace {

// Exercises the JSON game configuration, from file text to the records that readers look things up
// in. Parse turns one text into a GameConfig, LoadAbConfigs does this for the four group files
// under the resource root and keeps the results in static state, and gameConfig() picks one group
// by a forced preference or the device identifier. The last tests build records by hand and check
// their lookups. Because the state is static, tests that load files set the root first, and a
// LogCapture must exist before the call whose messages it checks.
class GameConfigTest : public DataTest {};

TEST_F(GameConfigTest, AuthoredConfigurationsLoadForEveryGroup) {
  Resources::SetRoot(IB_SOURCE_DIR "/assets");
  GameConfigs::Reset();
  LogCapture log;
  ASSERT_TRUE(GameConfigs::LoadAbConfigs()) << log.Text();
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
  for (const auto& c : GameConfigs::abConfigs()) {
    ASSERT_TRUE(c);
    ASSERT_FALSE(c->capters.empty());
    const Capter& chapter0 = c->capters[0];
    ASSERT_FALSE(chapter0.LevelPath.empty());
    // Every listed level is an authored prefab of the chapter's folder.
    for (const std::string& path : chapter0.LevelPath) {
      // With a start position of 0, rfind can only match at the beginning, so this is a prefix
      // test: 0 means the path starts with the folder, npos means it does not.
      EXPECT_EQ(path.rfind("levels/chapter0/", 0), 0u) << path;
      EXPECT_TRUE(std::filesystem::exists(IB_SOURCE_DIR "/assets/" + path)) << path;
    }
    EXPECT_EQ(chapter0.levels.size(), chapter0.LevelPath.size());
    EXPECT_EQ(c->categories.GetItems(0).size(), c->categories.boy.size());
  }
  // The groups are not all the same game.
  EXPECT_NE(GameConfigs::abConfigs()[0]->ShowAdInterval, GameConfigs::abConfigs()[1]->ShowAdInterval);
  // A negative interval is a legal authored value, so the sign has to survive loading and must not
  // be treated as an error.
  EXPECT_LT(GameConfigs::abConfigs()[3]->ShowAdInterval, 0);
}

TEST_F(GameConfigTest, AnEmptyFileGivesTheInitialValues) {
  GameConfig c;
  // A value that differs from the initial one shows that Parse replaces the whole record: had it
  // merged into the old content, 99 would still be there after reading an empty object.
  c.startLogoLevel = 99;
  ASSERT_TRUE(GameConfig::Parse("{}", "empty.json", c));
  EXPECT_EQ(c.startLogoLevel, 0);
  EXPECT_EQ(c.绘画中的播放速度, 0.2f);
  EXPECT_EQ(c.StarBoxMaxStar, 20);
  EXPECT_EQ(c.StarBoxFlyTime, 1.0f);
  EXPECT_EQ(c.ShowAdInterval, 60.0f);
  EXPECT_TRUE(c.AdOpenChargesBox);
  EXPECT_TRUE(c.AdOpenStarBox);
  EXPECT_FALSE(c.HasLevelRwardBox);
  EXPECT_EQ(c.adRelate.看广告给的金币数, 200);
  EXPECT_EQ(c.adRelate.商品试用时限小时, 24);
  EXPECT_EQ(c.adRelate.转盘出现概率权值, 100);
  EXPECT_EQ(c.adRelate.一天里试用皮肤上限, 5);
  EXPECT_EQ(c.prompt.提示一次需要的金币, 100);
  EXPECT_EQ(c.commonHint.hintResetMax, 2);
  EXPECT_EQ(c.commonHint.hintLoseMax, 1);
  EXPECT_EQ(c.commonHint.hintTimeMax, 60);
  EXPECT_EQ(c.SpecialLevelConfig.ScoreCoin, 2);
  EXPECT_TRUE(c.capters.empty());

  // Initial values also apply inside array elements. The notification gives only a title and the
  // chapter only a name, so the remaining fields of both come from their records' defaults.
  ASSERT_TRUE(GameConfig::Parse(R"({"Notification": [{"Title": "t"}], "capters": [{"name": "c"}]})", "n.json", c));
  EXPECT_EQ(c.Notification[0].Type, NotificationType::noLogin);
  EXPECT_EQ(c.Notification[0].Day, 1);
  EXPECT_TRUE(c.capters[0].LevelPath.empty());
}

TEST_F(GameConfigTest, FieldsOfEveryFormAreRead) {
  GameConfig c;
  // The text mixes accepted spellings: 25.0 for an integer field, null for a resource path, and an
  // enum given by name or by number. Fields left out of adRelate keep their defaults beside those
  // that are given.
  ASSERT_TRUE(GameConfig::Parse(R"({
    "adRelate": {"看广告给的金币数": 250, "商品试用时限秒": 30},
    "ShowAdInterval": -1, "HasAssistPainting": true, "StarBoxMaxStar": 25.0,
    "coinIcon": "sprites/coin.png", "physicsMaterial": null,
    "Notification": [{"Type": "noLoginA", "Day": 3}, {"Type": 999}],
    "RwardBoxItems": [{"items": [{"Categorie": {"x": 2, "y": 1}}]}],
    "LevelBgConfig": {"LevelBgGroups": [{"No": 4, "LevelBgItems": [{"ShapeColor": [0.5, 0.25, 1]}]}]}
  })",
                                "forms.json", c));
  EXPECT_EQ(c.adRelate.看广告给的金币数, 250);
  EXPECT_EQ(c.adRelate.商品试用时限秒, 30);
  EXPECT_EQ(c.adRelate.看广告给的提示数, 2);  // left out: initial value
  EXPECT_EQ(c.ShowAdInterval, -1.0f);
  EXPECT_TRUE(c.HasAssistPainting);
  EXPECT_EQ(c.StarBoxMaxStar, 25);
  EXPECT_EQ(c.coinIcon.path, "sprites/coin.png");
  EXPECT_TRUE(c.physicsMaterial.empty());
  EXPECT_EQ(c.Notification[0].Type, NotificationType::noLoginA);
  EXPECT_EQ(c.Notification[1].Type, NotificationType::test);
  EXPECT_EQ(NotificationTypeName(c.Notification[0].Type), "noLoginA");
  EXPECT_EQ(c.RwardBoxItems[0].items[0].Categorie, (Vector2Int{2, 1}));
  // Three numbers are enough for a colour; the fourth component, alpha, is then filled in as 1.
  EXPECT_EQ(c.LevelBgConfig.LevelBgGroups[0].LevelBgItems[0].ShapeColor, Color(0.5f, 0.25f, 1, 1));
}

// Each broken file fails as a whole, names the file and the field, and
// leaves the configuration that was there.
TEST_F(GameConfigTest, BrokenFilesAreLoadErrorsNamingTheField) {
  struct Case {
    const char* text;
    // The text begins in the middle of the quoted field name and includes the closing quote, so a
    // longer or shorter name in the message would not match. Nested fields are written as a path
    // with array indexes from 0, such as capters[0].LevelPath[1].
    const char* field;  // expected in the message after "field '"
  };
  // The last three rows break rules between values, not types. A record's number must equal its
  // position, so itemNo 2 at index 1 fails, as does chip No 1 at index 0. A chip must also point
  // at an existing item: CateIndex 5 fails when boy holds one entry.
  const Case cases[] = {
      {R"({"startLogoLevle": 3})", "startLogoLevle' is not a field"},
      {R"({"capters": [{"name": "a", "LevelPaths": []}]})", "capters[0].LevelPaths' is not a field"},
      {R"({"adRelate": {"看广告给的金币数": "200"}})", "adRelate.看广告给的金币数' should be an integer"},
      {R"({"adRelate": {"看广告给的金币": 200}})", "adRelate.看广告给的金币' is not a field"},
      {R"({"ShowAdInterval": "60"})", "ShowAdInterval' should be a number"},
      {R"({"HasLevelRwardBox": 1})", "HasLevelRwardBox' should be true or false"},
      {R"({"capters": {"name": "a"}})", "capters' should be an array"},
      {R"({"capters": [{"LevelPath": ["a.prefab", 7]}]})", "capters[0].LevelPath[1]' should be a string"},
      {R"({"giftTimeHour": 2.5})", "giftTimeHour' should be an integer"},
      {R"({"EnterRankNO": 4000000000})", "EnterRankNO' is out of the range"},
      {R"({"coinIcon": 3})", "coinIcon' should be a resource path"},
      {R"({"Notification": [{"Type": "never"}]})", "Notification[0].Type' names no member"},
      {R"({"LevelBgConfig": {"LevelBgGroups": [{"LevelBgItems": [{"ShapeColor": [1, 1]}]}]}})",
       "LevelBgConfig.LevelBgGroups[0].LevelBgItems[0].ShapeColor' should be a colour"},
      {R"({"AdRwardItems": [{"itemNo": 0}, {"itemNo": 2}]})", "AdRwardItems[1].itemNo' should equal"},
      {R"({"categories": {"boy": [{}, {}], "chips": [{"No": 1, "CateType": 0, "CateIndex": 1}]}})",
       "categories.chips[0].No' should equal"},
      {R"({"categories": {"boy": [{}], "chips": [{"No": 0, "CateType": 0, "CateIndex": 5}]}})",
       "categories.chips[0].CateIndex' names no item"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    GameConfig c;
    // Acts as a marker: 7 is not the default of 0, so it survives only if a failed Parse leaves
    // the target alone, including when earlier fields of the text were readable.
    c.startLogoLevel = 7;
    LogCapture log;
    EXPECT_FALSE(GameConfig::Parse(k.text, "config/broken.json", c));
    EXPECT_EQ(c.startLogoLevel, 7);
    EXPECT_TRUE(log.Has(LogLevel::Error, std::string("config/broken.json: field '") + k.field)) << log.Text();
  }
  // Not even JSON, or not an object: the file is named too.
  for (const char* text : {R"({"startLogoLevel": )", "[1, 2]"}) {
    GameConfig c;
    LogCapture log;
    EXPECT_FALSE(GameConfig::Parse(text, "config/broken.json", c));
    EXPECT_TRUE(log.Has(LogLevel::Error, "config/broken.json")) << log.Text();
  }
}

// Groups are loaded independently of each other. A failure in one file makes the overall result
// false but does not stop later groups from being read, nor undo those that succeeded.
TEST_F(GameConfigTest, AGroupWhoseFileBreaksKeepsItsConfiguration) {
  std::string root = dir_ + "/assets";
  for (int g = 0; g < 4; ++g)
    WriteFile(root + "/config/gameconfig_ab" + std::to_string(g) + ".json",
              "{\"startLogoLevel\": " + std::to_string(g + 1) + "}");
  Resources::SetRoot(root);
  ASSERT_TRUE(GameConfigs::LoadAbConfigs());
  // The copy holds its own shared pointers, so the old configurations stay alive and can be
  // compared by address after the second load.
  auto before = GameConfigs::abConfigs();

  // Three different outcomes are prepared: group 1 has a wrongly typed field, group 2 has no file,
  // and group 3 has a valid new value. Group 0 is left as it was.
  WriteFile(root + "/config/gameconfig_ab1.json", R"({"startLogoLevel": "two"})");
  std::filesystem::remove(root + "/config/gameconfig_ab2.json");
  WriteFile(root + "/config/gameconfig_ab3.json", R"({"startLogoLevel": 40})");
  LogCapture log;
  EXPECT_FALSE(GameConfigs::LoadAbConfigs());
  // Comparing pointers is stricter than comparing values: the group must still hold the very same
  // object, not an equal one that was built again.
  EXPECT_EQ(GameConfigs::abConfigs()[1], before[1]);
  EXPECT_EQ(GameConfigs::abConfigs()[2], before[2]);
  EXPECT_EQ(GameConfigs::abConfigs()[3]->startLogoLevel, 40);
  EXPECT_TRUE(log.Has(LogLevel::Error, "config/gameconfig_ab1.json: field 'startLogoLevel'"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "config/gameconfig_ab2.json"));
}

TEST_F(GameConfigTest, EveryReaderSeesTheForcedGroupsConfiguration) {
  AbConfigs configs;
  for (int g = 0; g < 4; ++g) {
    auto c = std::make_shared<GameConfig>();
    // Group g carries 10 + g, so the number read back tells which group was chosen: 12 means group
    // 2 and 11 means group 1.
    c->startLogoLevel = 10 + g;
    configs[static_cast<size_t>(g)] = c;
  }
  GameConfigs::SetAbConfigs(configs);
  // The device identifier ends in "01": group 1 unless a group is forced.
  WriteFile(dir_ + "/data/device_id", "0123456789abcdef0123456789abcd01\n");
  PlayerPrefs::SetInt("testABKey", 2);
  EXPECT_EQ(GameConfigs::gameConfig().startLogoLevel, 12);
  // Only 0 to 3 can force a group. The value 4 is the first one past the end, and like 7 and -1 it
  // falls back to the device's group instead of failing.
  for (int ignored : {7, 4, -1}) {
    PlayerPrefs::SetInt("testABKey", ignored);
    EXPECT_EQ(GameConfigs::gameConfig().startLogoLevel, 11) << ignored;
  }
  PlayerPrefs::DeleteKey("testABKey");
  EXPECT_EQ(GameConfigs::gameConfig().startLogoLevel, 11);
}

TEST_F(GameConfigTest, CategoryLookups) {
  const Categories c = MakeCategories();
  EXPECT_EQ(c.GetCategoriesCount(), 4);
  // An unknown category gives the boy list here, whereas GetItem below returns null for the same
  // number. Callers of GetItem therefore need a null check even where GetItems has entries to
  // show.
  EXPECT_EQ(c.GetItems(9).size(), c.boy.size());
  // The lists hold pointers into the record's own vectors, so they are valid only while the
  // Categories object lives and its vectors are not resized.
  EXPECT_EQ(c.GetItems(9)[1], &c.boy[1]);
  EXPECT_EQ(c.GetItems(4).size(), c.chips.size());
  EXPECT_EQ(c.GetItem(9, 0), nullptr);
  EXPECT_EQ(c.GetItem(0, 4), nullptr);
  EXPECT_EQ(c.GetItem(4, 1), &c.chips[1]);
  EXPECT_EQ(c.GetItem(0, 1)->GetNeedChipCount(), 10);
  EXPECT_EQ(c.GetItem(3, 1)->GetNeedChipCount(), 0);
  EXPECT_EQ(&c.GetABTheme(), &c.theme);
}

TEST_F(GameConfigTest, HintsBackgroundsChallengesAndOffers) {
  GameConfig c;
  c.capters = {MakeChapter({"a", "b", "c"})};
  // Three levels but only two hint entries: level 1 finds its own, while level 2 and the missing
  // chapter 5 share commonHint. Comparing addresses shows that a reference to the member is
  // returned, not a copy.
  c.capters[0].hintLevels.resize(2);
  c.capters[0].hintLevels[1].isFree = true;
  EXPECT_TRUE(c.GetHintChapter(0, 1).isFree);
  EXPECT_EQ(&c.GetHintChapter(0, 2), &c.commonHint);
  EXPECT_EQ(&c.GetHintChapter(5, 0), &c.commonHint);

  LevelBgConfig bg;
  EXPECT_EQ(bg.GetGroup(0), nullptr);
  bg.LevelBgGroups.resize(2);
  bg.LevelBgGroups[0].No = 3;
  bg.LevelBgGroups[1].No = 5;
  EXPECT_EQ(bg.GetGroup(5), &bg.LevelBgGroups[1]);
  // A number that no group carries falls back to the first group, so null is returned only when
  // there are no groups, as checked above.
  EXPECT_EQ(bg.GetGroup(8), &bg.LevelBgGroups[0]);
  // This reference points into the vector, so LevelBgGroups must not be resized while g is in use.
  LevelBgGroup& g = bg.LevelBgGroups[0];
  g.LevelBgItems.resize(3);
  g.LevelBgItems[0].ChapIndexs = {1};
  g.LevelBgItems[1].Special = {{1, 4}};
  EXPECT_EQ(g.GetItem(1, 4), &g.LevelBgItems[1]);  // a named level beats its chapter
  EXPECT_EQ(g.GetItem(1, 0), &g.LevelBgItems[0]);
  // Item 2 lists neither chapters nor special levels and serves as the fallback for chapter 7,
  // which no item names.
  EXPECT_EQ(g.GetItem(7, 0), &g.LevelBgItems[2]);

  c.SpecialLevelConfig.iceLevels = {{3, {}, "levels/mission_ice/level3.prefab"}};
  c.SpecialLevelConfig.ballLevels = {{3, {}, "levels/mission_ball/level3.prefab"}};
  // Both lists hold a number 3, so the kind alone decides which path comes back. An unknown number
  // or a kind of 0 gives null, which has to be checked before dereferencing as done here.
  EXPECT_EQ(*c.SpecialLevelConfig.GetLevelPath(SpecialLevelConfig::kBallLevel, 3), "levels/mission_ball/level3.prefab");
  EXPECT_EQ(*c.SpecialLevelConfig.GetLevelPath(SpecialLevelConfig::kIceLevel, 3), "levels/mission_ice/level3.prefab");
  EXPECT_EQ(c.SpecialLevelConfig.GetLevelPath(SpecialLevelConfig::kIceLevel, 4), nullptr);
  EXPECT_EQ(c.SpecialLevelConfig.GetLevelPath(0, 3), nullptr);

  // Two entries share the same key; the first in the list wins.
  c.pushes = {{0, 2, false}, {0, 2, true}};
  EXPECT_EQ(c.GetPush(0, 2), &c.pushes[0]);
  EXPECT_EQ(c.GetPush(0, 3), nullptr);
}

}  // namespace
}  // namespace ib::test
