// Resource paths and bundle names, loads over frames, text resources and
// their decoding, the weighted draw, date-time helpers, and the small scene
// and progress helpers.
#include <gtest/gtest.h>

#include <map>

#include "DataFixture.h"
#include "data/AsyncState.h"
#include "data/ResourcesUtility.h"
#include "data/Utility.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Prefab.h"
#include "platform/Resources.h"
#include "platform/UISelectable.h"

namespace ib::test {
namespace {

// Checks the helpers around resources: path and bundle naming, text decoding, weighted draws, time
// conversion, scene helpers and weighted progress. LoadTest extends the common fixture with small
// bundles and follows a load from the call, through the frames an Engine runs, to the completion
// callback. Paths, the open package, the bundle manager, the clock offset and the coroutine host
// are static state, so a test sets a path first and then closes or resets what was opened under
// the old one. An Engine is created before the scene objects it runs.
class ResourcesTest : public DataTest {};

// Stands for the game controller that runs the load sequences.
class Host : public Component {};

TEST_F(ResourcesTest, PathFormsBundleNamesAndTypes) {
  struct Case {
    const char* path;
    const char* assetName;
    const char* bundle;
    const char* unique;
    ResourceType type;
  };
  // The bundle follows from the folder: ice_mission and mission_ice name their own, while a folder
  // called just mission, or the word in a file name, leads to level_resources. Asset names stop at
  // the first dot, so boy.tar.png gives boy, but the type comes from the last extension, whatever
  // its case. Unique paths turn both kinds of slash into underscores and drop spaces.
  const Case cases[] = {
      {"levels/chapter1/level3.prefab", "level3", "level_resources.assetbundle", "levels_chapter1_level3.prefab",
       ResourceType::prefab},
      {"A\\B\\level 2.prefab", "level 2", "level_resources.assetbundle", "A_B_level2.prefab", ResourceType::prefab},
      {"x/ice_mission/level.prefab", "level", "ice_mission.assetbundle", "x_ice_mission_level.prefab",
       ResourceType::prefab},
      {"x/mission_ice/level1.PREFAB", "level1", "mission_ice.assetbundle", "x_mission_ice_level1.PREFAB",
       ResourceType::prefab},
      {"x/levels/level.prefab", "level", "level_resources.assetbundle", "x_levels_level.prefab", ResourceType::prefab},
      {"x/fx/glow.shader", "glow", "shaders.assetbundle", "x_fx_glow.shader", ResourceType::shader},
      {"x/fx/all.ShaderVariants", "all", "shaders.assetbundle", "x_fx_all.ShaderVariants",
       ResourceType::shadervariants},
      {"mission/notes.txt", "notes", "level_resources.assetbundle", "mission_notes.txt", ResourceType::unknow},
      {"tables/ball mission.tab", "ball mission", "level_resources.assetbundle", "tables_ballmission.tab",
       ResourceType::table},
      {"sprites/boy.tar.png", "boy", "level_resources.assetbundle", "sprites_boy.tar.png", ResourceType::texture},
      {"Prompt/level3", "level3", "level_resources.assetbundle", "Prompt_level3", ResourceType::unknow},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(Utility::GetAssetName(k.path), k.assetName);
    EXPECT_EQ(Utility::GetAssetBuildName(k.path), k.bundle);
    EXPECT_EQ(ResourcesUtility::GetUniquePath(k.path), k.unique);
    EXPECT_EQ(ResourcesUtility::GetResourceTypeByPath(k.path), k.type);
  }
  EXPECT_EQ(ResourcesUtility::TypeOfResource("a/b.prefab"), ResourceKind::GameObject);
  EXPECT_EQ(ResourcesUtility::TypeOfResource("a/b.OGG"), ResourceKind::AudioClip);
  EXPECT_EQ(ResourcesUtility::TypeOfResource("a/b.tab"), ResourceKind::Object);
  EXPECT_EQ(ResourcesUtility::ProjectPathToResourcesPath("Assets/resourcex/levels/l0.prefab"), "levels/l0.prefab");
  // Outside the resourcex folder nothing is cut off; only the backslashes are turned.
  EXPECT_EQ(ResourcesUtility::ProjectPathToResourcesPath("Assets\\other\\l0.prefab"), "Assets/other/l0.prefab");
  EXPECT_EQ(ResourcesUtility::GetUniquePathByProjectPath("Assets/resourcex/tables/a b.tab"), "tables_ab.tab");
  // Utility has a function of the same name that removes a different prefix, assetBuilder/, so the
  // two are not interchangeable.
  EXPECT_EQ(Utility::ProjectPathToResourcesPath("assetBuilder/levels/l0.prefab"), "levels/l0.prefab");

  AppInfo::SetStreamingAssetsPath("/games/StreamingAssets");
  AppInfo::SetPackagePath("/games/app/inkbridge.pkg");
  // The folder is set with capitals but comes back in lower case, which matters on file systems
  // that tell the two apart.
  EXPECT_EQ(Utility::GetAbPath("shaders.assetbundle"), "/games/streamingassets/shaders.assetbundle");
  EXPECT_EQ(ResourcesUtility::NativePath(), "/games/streamingassets/");
  // The project path is the folder that holds the package file, whereas the resources path
  // continues below the package file itself. Only NativePath ends with a slash.
  EXPECT_EQ(ResourcesUtility::ProjectPath(), "/games/app");
  EXPECT_EQ(ResourcesUtility::ResourcesPath(), "/games/app/inkbridge.pkg/resourcex");
  // Mixed separators are unified before the project folder is removed. A path outside that folder
  // is returned unchanged.
  EXPECT_EQ(Utility::FullPathToProjectPath("/games/app\\tables\\a.tab"), "tables/a.tab");
  EXPECT_EQ(Utility::FullPathToProjectPath("/elsewhere/a.tab"), "/elsewhere/a.tab");
}

TEST_F(ResourcesTest, WeightedDraw) {
  // A fixed seed makes the sequence of draws repeatable, so the count checks below do not vary
  // from run to run.
  Utility::SetRandomSeed(11);
  std::map<int, int> seen;
  const RandomTable table = {{1, 0}, {2, 5}, {3, 5}};
  for (int i = 0; i < 400; ++i) seen[Utility::Random(table, -1)]++;
  EXPECT_EQ(seen.count(1), 0u);
  // Weights 5 and 5 give about 200 of the 400 draws each, with a standard deviation of 10, so 150
  // leaves wide room for chance.
  EXPECT_GT(seen[2], 150);
  EXPECT_GT(seen[3], 150);
  // The second argument is a key to leave out of the draw. Without 2, and with key 1 at weight 0,
  // only 3 remains.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Utility::Random(table, 2), 3);
  // With nothing to draw the result is 0: for an empty table, for weights that are all zero, and
  // when the only key is left out. A table that uses 0 as a real key could not tell the two apart.
  EXPECT_EQ(Utility::Random({}, -1), 0);
  EXPECT_EQ(Utility::Random({{4, 0}, {5, 0}}, -1), 0);
  EXPECT_EQ(Utility::Random({{7, 3}}, 7), 0);
  // A negative weight is never drawn and does not shift the others' ranges.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Utility::Random({{8, -10}, {9, 1}}, -1), 9);
  // Keys are drawn in proportion to weight, in the table's order.
  seen.clear();
  for (int i = 0; i < 2000; ++i) seen[Utility::Random({{10, 1}, {20, 3}}, -1)]++;
  // Key 20 has 3 of 4 parts, so 0.75 of the draws. Over 2000 draws the standard deviation is just
  // under 0.01, which makes the tolerance about five times as wide.
  EXPECT_NEAR(seen[20] / 2000.0, 0.75, 0.05);
}

TEST_F(ResourcesTest, TextFilesDecodeByTheirFirstBytes) {
  const std::string expected = "\xE4\xBD\xA0\xE5\xA5\xBD, ink";  // "你好, ink"
  // The lengths are given explicitly because UTF-16 text has zero bytes inside, at which a plain C
  // string would end. After the mark FF FE the low byte comes first: 60 4F is U+4F60 and 7D 59 is
  // U+597D.
  const std::string utf16 = std::string("\xFF\xFE\x60\x4F\x7D\x59", 6) + std::string(",\0 \0i\0n\0k\0", 10);
  // This form has no byte order mark, and C4 followed by E3 is not a valid UTF-8 sequence, so it
  // has to be recognised as GBK.
  const std::string gbk = "\xC4\xE3\xBA\xC3, ink";
  // The three-byte mark must not appear in the decoded text, or the comparison would fail although
  // the visible characters match.
  const std::string utf8 = "\xEF\xBB\xBF" + expected;
  for (const auto& [name, bytes] : std::map<std::string, std::string>{{"u16", utf16}, {"gbk", gbk}, {"u8", utf8}}) {
    WriteFile(dir_ + "/" + name + ".txt", bytes);
    EXPECT_EQ(Utility::GetTextFromFile(dir_ + "/" + name + ".txt"), expected) << name;
  }
  // For a missing file the text is empty, just as for an empty file. A caller who needs to tell
  // them apart uses ReadAllBytes, which returns no value.
  EXPECT_EQ(Utility::GetTextFromFile(dir_ + "/none.txt"), "");
  EXPECT_FALSE(Utility::ReadAllBytes(dir_ + "/none.txt").has_value());
}

TEST_F(ResourcesTest, TextResourcesFromThePackage) {
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("i\0d\0\t\0n\0", 8);
  // A package entry is named assets/, then the unique path, then .assetbundle. Here tables/ball
  // mission.tab loses its space and its slash becomes an underscore.
  WriteZip(dir_ + "/inkbridge.pkg", {{"assets/tables_ballmission.tab.assetbundle", utf16}});
  AppInfo::SetPackagePath(dir_ + "/inkbridge.pkg");
  // Closing makes the next read open the package at the path just set, not one still open from
  // before.
  AppPackage::Close();
  ASSERT_TRUE(ResourcesUtility::GetResourceData("tables/ball mission.tab").has_value());
  // GetResourceData hands back the raw bytes, mark included; decoding happens only in
  // GetResourceText.
  EXPECT_EQ(*ResourcesUtility::GetResourceData("tables/ball mission.tab"), utf16);
  EXPECT_EQ(ResourcesUtility::GetResourceText("tables/ball mission.tab"), "id\tn");
  {
    LogCapture log;
    // An entry that the package does not contain is an ordinary outcome: no value, empty text and
    // no error in the log. Only an unreadable package is reported as an error.
    EXPECT_FALSE(ResourcesUtility::GetResourceData("tables/other.tab").has_value());
    EXPECT_EQ(ResourcesUtility::GetResourceText("tables/other.tab"), "");
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
  }
  // A package that is no archive: the failure is reported, the text is empty.
  WriteFile(dir_ + "/inkbridge.pkg", "not a zip at all");
  AppPackage::Close();
  LogCapture log;
  EXPECT_EQ(ResourcesUtility::GetResourceText("tables/ball mission.tab"), "");
  EXPECT_TRUE(log.Has(LogLevel::Error, "error!!!!!!!!!GetResourceData the resource is tables_ballmission.tab"))
      << log.Text();
  AppPackage::Close();
}

TEST_F(ResourcesTest, UnixTimeAndTimeZoneParts) {
  struct Zone {
    long offset;
    int hour, minute;
  };
  // Hours and minutes are both cut toward zero and carry the same sign: 20700 seconds are 5 h 45
  // min, and -12600 seconds are -3 h and -30 min, not -4 h and 30 min.
  for (Zone z : {Zone{8 * 3600, 8, 0}, Zone{20700, 5, 45}, Zone{-12600, -3, -30}, Zone{0, 0, 0}}) {
    GameClock::SetUtcOffsetSeconds(z.offset);
    EXPECT_EQ(Utility::GetTimeZoneHour(), z.hour) << z.offset;
    EXPECT_EQ(Utility::GetTimeZoneMinute(), z.minute) << z.offset;
  }
  GameClock::SetUtcOffsetSeconds(8 * 3600);
  // The date-time is read as local time. At an offset of eight hours, 08:00 on 1 January 1970 is
  // the Unix epoch.
  EXPECT_EQ(Utility::ConvertDateTimeInt(*DateTime::FromParts(1970, 1, 1, 8, 0, 0)), 0);
  EXPECT_EQ(Utility::ConvertDateTimeInt(*DateTime::FromParts(2024, 3, 10, 18, 0, 0)), 1710064800);
  EXPECT_EQ(Utility::ConvertDateTimeInt(*DateTime::FromParts(1970, 1, 1, 7, 59, 59, 500000)), 0);  // toward zero
  // This is 1.5 seconds before the epoch, which is cut to -1; rounding down would give -2.
  EXPECT_EQ(Utility::ConvertDateTimeInt(*DateTime::FromParts(1970, 1, 1, 7, 59, 58, 500000)), -1);
  // A quarter of a second is exact in binary floating point, so the microseconds can be compared
  // without a tolerance.
  DateTime t = Utility::ConvertIntDateTime(1710064800.25);
  EXPECT_EQ(t.ToString(), "2024-03-10 18:00:00");
  EXPECT_EQ(t.micros() % DateTime::kMicrosPerSecond, 250000);
  EXPECT_EQ(Utility::ConvertDateTimeInt(t), 1710064800);
  EXPECT_EQ(GameClock::UtcNow(), now_.AddHours(-8));
}

TEST_F(ResourcesTest, DateTimeTexts) {
  DateTime t = *DateTime::FromParts(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(t.ToString(), "2024-03-05 07:08:09");
  EXPECT_EQ(t.Format("yyyy-M-d"), "2024-3-5");
  EXPECT_EQ(t.Format("yyyy-M-d HH:mm:ss"), "2024-3-5 07:08:09");
  for (const char* text : {"2024-03-05 07:08:09", "2024-3-5 7:8:9"}) EXPECT_EQ(DateTime::Parse(text), t) << text;
  EXPECT_EQ(DateTime::Parse("2024-3-5"), t.Date());
  // A text is refused as a whole when a part is out of range, such as 30 February or hour 24, when
  // the parts come in another order, or when characters follow the last number.
  for (const char* bad : {"", "2024-02-30", "2024-13-01 00:00:00", "2024-03-05 24:00:00", "05.03.2024", "2024-03-05x",
                          "2024-03-05 07:08:09 PM"})
    EXPECT_FALSE(DateTime::Parse(bad).has_value()) << bad;
  // 2024 is a leap year: 25 hours after 23:00 on 28 February pass over the whole of the 29th and
  // end at midnight on 1 March.
  EXPECT_EQ(DateTime::FromParts(2024, 2, 28, 23, 0, 0)->AddHours(25).ToString(), "2024-03-01 00:00:00");
  EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
  // Subtracting below the smallest date stops at that date instead of wrapping around.
  EXPECT_EQ(DateTime::MinValue().AddSeconds(-5), DateTime::MinValue());
}

// ---- Loads over frames ---------------------------------------------------------

class LoadTest : public DataTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, as the paths below are built from dir_.
    DataTest::SetUp();
    std::string sa = dir_ + "/streamingassets";
    // The manifest tells which bundle holds an asset and which bundles must be there before it:
    // mission_ice depends on level_resources. The broken prefab is listed like the others, so its
    // load finds the file and fails only when the cut-off JSON is read.
    WriteZip(sa + "/streamingassets.assetbundle", {{"manifest.json", R"({"bundles": {
        "level_resources.assetbundle": {"dependencies": [],
          "assets": ["levels/chapter0/level0.prefab", "levels/chapter1/level0.prefab", "levels/broken.prefab"]},
        "mission_ice.assetbundle": {"dependencies": ["level_resources.assetbundle"],
          "assets": ["levels/mission_ice/level1.prefab"]},
        "shaders.assetbundle": {"dependencies": [], "assets": ["fx/glow.shader"]}}})"}});
    WriteZip(sa + "/level_resources.assetbundle", {{"levels/chapter0/level0.prefab", R"({"name": "opening"})"},
                                                   {"levels/chapter1/level0.prefab", R"({"name": "second"})"},
                                                   {"levels/broken.prefab", R"({"name": )"}});
    WriteZip(sa + "/mission_ice.assetbundle", {{"levels/mission_ice/level1.prefab", R"({"name": "ice1"})"}});
    WriteZip(sa + "/shaders.assetbundle", {{"fx/glow.shader", "glow shader"}});
    AppInfo::SetStreamingAssetsPath(sa);
    // The reset must follow the new path, so that the manager reads this test's manifest and not
    // one kept from an earlier test.
    AssetBundleManager::ResetMain();
  }
  void TearDown() override {
    // The host pointer is static and would otherwise outlive the component that a test created.
    ResourcesUtility::SetCoroutineHost(nullptr);
    DataTest::TearDown();
  }

  /// Loads `path` and returns what the completion received (null: not called).
  std::shared_ptr<const LoadedAsset> LoadOverFrames(Engine& engine, const std::string& path, int frames = 10) {
    std::shared_ptr<const LoadedAsset> got;
    int calls = 0;
    // The callback writes to local variables by reference, so the load has to complete or fail
    // within the given frames, before this function returns.
    ResourcesUtility::Load(path, [&](std::shared_ptr<const LoadedAsset> a) {
      got = std::move(a);
      ++calls;
    });
    // Callers rely on the completion coming in a later frame. Shaders complete inside the call, so
    // they cannot be loaded through this helper.
    EXPECT_EQ(calls, 0) << "the load finished inside the call";
    engine.RunFrames(frames);
    EXPECT_LE(calls, 1);
    return got;
  }
};

TEST_F(LoadTest, LevelsLoadOverFramesByTheirWholePath) {
  Engine engine;
  // Both chapters' first levels are called "level0": the path decides.
  for (auto [path, root] : std::map<std::string, std::string>{{"levels/chapter1/level0.prefab", "second"},
                                                              {"levels/chapter0/level0.prefab", "opening"},
                                                              {"levels/mission_ice/level1.prefab", "ice1"}}) {
    SCOPED_TRACE(path);
    LogCapture log;
    std::shared_ptr<const LoadedAsset> asset = LoadOverFrames(engine, path);
    ASSERT_NE(asset, nullptr) << log.Text();
    EXPECT_EQ(asset->path, path);
    EXPECT_EQ(asset->type, ResourceType::prefab);
    ASSERT_NE(asset->As<Prefab>(), nullptr);
    EXPECT_EQ(asset->As<Prefab>()->root()->name, root);
    // As gives null when the asset holds another type, so the result must be checked before use.
    EXPECT_EQ(asset->As<TextAsset>(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
  }
  // The bundle is still referenced after the loads have completed, so finishing a load does not
  // release it.
  EXPECT_EQ(AssetBundleManager::Main().ReferenceCount("level_resources.assetbundle") > 0, true);

  // Shaders come from their bundle at once.
  std::shared_ptr<const LoadedAsset> shader;
  ResourcesUtility::Load("fx/glow.shader", [&](std::shared_ptr<const LoadedAsset> a) { shader = std::move(a); });
  // No frame has run since the call, which shows that the completion came before Load returned.
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->As<TextAsset>()->text, "glow shader");
}

TEST_F(LoadTest, FailedLoadsAreReportedAndNeverComplete) {
  Engine engine;
  struct Case {
    const char* path;
    std::vector<std::string> errors;
  };
  // The first two paths reach a known bundle and log two errors, one from the bundle loader and
  // one from the resource layer with the full path. The third leads to mission_fire, a bundle
  // absent from the manifest, so the request itself is null.
  const Case cases[] = {
      {"levels/chapter0/level9.prefab",
       {"LoadAsset request.asset Object == null, assetBundleName:level_resources.assetbundle assetName:level9",
        "加载的资源失败 resource:levels/chapter0/level9.prefab"}},
      {"levels/broken.prefab",
       {"LoadAsset request.asset Object == null, assetBundleName:level_resources.assetbundle assetName:broken",
        "加载的资源失败 resource:levels/broken.prefab"}},
      {"levels/mission_fire/level1.prefab",
       {"LoadAsset request is null, assetBundleName:mission_fire.assetbundle assetName:level1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    LogCapture log;
    EXPECT_EQ(LoadOverFrames(engine, k.path), nullptr);
    for (const std::string& e : k.errors) EXPECT_TRUE(log.Has(LogLevel::Error, e)) << log.Text();
  }
}

TEST_F(LoadTest, ALoadEndsWithItsHost) {
  Engine engine;
  GameObject* controller = GameObject::Create("controller");
  // The load runs as a coroutine on this component, so it lives no longer than the object that
  // carries it.
  ResourcesUtility::SetCoroutineHost(controller->AddComponent<Host>());
  bool called = false;
  ResourcesUtility::Load("levels/chapter0/level0.prefab", [&](std::shared_ptr<const LoadedAsset>) { called = true; });
  // The object goes before a frame has run, while the load is still pending; the ten frames would
  // otherwise be enough for it to complete.
  Destroy(controller);
  engine.RunFrames(10);
  EXPECT_FALSE(called);
}

TEST_F(LoadTest, WithoutBundlesTheSourceFilesAreRead) {
  // No manifest exists at this path, so the load falls back to the plain files under the resource
  // root. It still completes over frames, as the helper checks, and two are enough.
  AppInfo::SetStreamingAssetsPath(dir_ + "/nothing-packed");
  AssetBundleManager::ResetMain();
  WriteFile(dir_ + "/src/levels/chapter0/level0.prefab", R"({"name": "from-source"})");
  Resources::SetRoot(dir_ + "/src");
  Engine engine;
  std::shared_ptr<const LoadedAsset> asset = LoadOverFrames(engine, "levels/chapter0/level0.prefab", 2);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->As<Prefab>()->root()->name, "from-source");
}

// ---- Scene helpers ----------------------------------------------------------------

TEST_F(ResourcesTest, ButtonsGreyOutWithTheirImages) {
  Engine engine;
  GameObject* go = GameObject::Create("btnBuy");
  Button* button = go->AddComponent<Button>();
  Image* own = go->AddComponent<Image>();
  GameObject* icon = GameObject::Create("icon", go);
  Image* iconImage = icon->AddComponent<Image>();
  // An inactive child must be tinted too; otherwise an icon shown later would have the wrong
  // colour.
  icon->SetActive(false);
  Utility::SetBtnInteractable(button, false);
  EXPECT_FALSE(button->interactable());
  EXPECT_EQ(own->color, Utility::forbiddenColor);
  EXPECT_EQ(iconImage->color, Utility::forbiddenColor);
  Utility::SetBtnInteractable(button, true);
  EXPECT_TRUE(button->interactable());
  EXPECT_EQ(own->color, Color::white());
  EXPECT_EQ(iconImage->color, Color::white());
  // A null button is accepted and ignored.
  Utility::SetBtnInteractable(nullptr, true);
}

TEST_F(ResourcesTest, RemoveAllChildDetachesAtOnceAndDestroysAtFrameEnd) {
  Engine engine;
  GameObject* list = GameObject::Create("list");
  std::vector<Ref<GameObject>> rows;
  for (int i = 0; i < 3; ++i) rows.emplace_back(GameObject::Create("row" + std::to_string(i), list));
  Utility::RemoveAllChild(list->transform());
  EXPECT_TRUE(list->children().empty());
  // The references still hold here because the children are only detached; destruction waits for
  // the end of the frame. Code may use a row until then, but no longer finds it through its
  // parent.
  for (auto& r : rows) EXPECT_TRUE(r);
  engine.Frame(1.0 / 60);
  for (auto& r : rows) EXPECT_FALSE(r);
  Utility::RemoveAllChild(nullptr);
}

TEST_F(ResourcesTest, ProgressOfWeightedParts) {
  ComplexAysncState s;
  auto a = std::make_shared<AsyncState>();
  auto b = std::make_shared<AsyncState>();
  s.AddSubstate(a, 1, false);
  s.AddSubstate(b, 1, false);
  s.AddSubstate(nullptr, 2, true);
  // A ratio is the part's weight divided by the sum: 2 / (1 + 1 + 2) = 0.5, and 0.25 for each of
  // the other two.
  EXPECT_FLOAT_EQ(s.substateList[2].ratio, 0.5f);
  a->SetFinish();
  b->set_process(0.5f);
  // The finished part adds its full 0.25 and the half-done one 0.5 * 0.25 = 0.125. The part
  // without a state adds nothing. The sum reads the shared states, so changes made through a and b
  // show up at once.
  EXPECT_FLOAT_EQ(s.process(), 0.25f + 0.125f);
  EXPECT_FALSE(s.isSubFinish());
  EXPECT_FALSE(s.isFinish());

  std::shared_ptr<AsyncState> notified;
  s.SubFinish(2, [&](const std::shared_ptr<AsyncState>& st) { notified = st; });
  // The part had no state of its own, so it receives the one shared finished object, and the
  // callback is given that same object.
  EXPECT_EQ(notified, ComplexAysncState::finish_());
  s.SubFinish(1, nullptr);
  EXPECT_TRUE(s.isSubFinish());
  // Finishing the last open part also marks the whole as finished, without a separate call.
  EXPECT_TRUE(s.isFinish());
  EXPECT_EQ(s.process(), 1.0f);  // marked finished

  // Progress on a part that holds the shared finished state gets its own
  // state: the shared one stays finished for everyone else.
  ComplexAysncState t;
  t.AddSubstate(nullptr, 1, true);
  t.SubFinish(0, nullptr);
  t.SubProgress(0, 0.3f, nullptr);
  EXPECT_EQ(ComplexAysncState::finish_()->process(), 1.0f);
  EXPECT_FLOAT_EQ(t.process(), 0.3f);
  EXPECT_FALSE(t.isFinish());

  bool called = false;
  // An index outside the list, on either side, changes nothing and does not call back, so a caller
  // must not wait for the callback in that case.
  t.SubProgress(5, 0.5f, [&](const std::shared_ptr<AsyncState>&) { called = true; });
  t.SubFinish(-1, [&](const std::shared_ptr<AsyncState>&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(t.Get(5), nullptr);

  a->desc = "loading";
  a->set_mainObject(std::make_shared<int>(3));
  // Reset clears the progress, the result object and the description together, so that a state can
  // be used again without traces of its last run.
  a->Reset();
  EXPECT_EQ(a->process(), 0.0f);
  EXPECT_EQ(a->mainObject(), nullptr);
  EXPECT_EQ(a->desc, "");
  EXPECT_TRUE(*a == *a);
  EXPECT_FALSE(*a == *b);
}

}  // namespace
}  // namespace ib::test
