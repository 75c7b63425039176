/*
 * Runs the real packer on a small assets folder and reads the result back through the bundle
 * manager, the application package and the ReadAsset functions. The fixture writes the sources and
 * packs them before each test, so a test starts from good output and then damages it, adds to it
 * or packs again. Loads are checked both at once and spread over frames, which advance only when
 * MainThread runs its tasks. The managers and paths are shared static state, so they are reset
 * before and after each test.
 */
#include "platform/AssetBundles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/TempDir.h"
#include "platform/AppInfo.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Package.h"

namespace ib {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// These texts form a chain: the levels name the material and the material names the shader. The
// packer finds bundle dependencies by following such names, so changing one changes the expected
// manifest.
const char* kLevel = R"({"name": "level1", "ground": "materials/ground.mat"})";
const char* kIce = R"({"name": "ice1", "ground": "materials/ground.mat"})";
const char* kGround = R"({"shader": "fx/glow.shader", "color": [1, 0, 0]})";

// A small assets folder laid out like the game's, packed by the real packer
// with the game's own rules.
class PackedAssets : public ::testing::Test {
 protected:
  // The static state is cleared before anything is written. A failed pack is fatal here, so the
  // test body does not run on missing bundles.
  void SetUp() override {
    MainThread::Reset();
    AppInfo::Reset();
    AssetBundleManager::ResetMain();
    fs::create_directories(assets_);
    fs::copy_file(std::string(IB_SOURCE_DIR) + "/assets/pack.json", assets_ + "/pack.json");
    WriteFile(assets_ + "/levels/chapter1/level1.prefab", kLevel);
    WriteFile(assets_ + "/x/mission_ice/ice1.prefab", kIce);
    WriteFile(assets_ + "/materials/ground.mat", kGround);
    WriteFile(assets_ + "/fx/glow.shader", "glow shader text");
    WriteFile(assets_ + "/Prompt/level1.txt", "hint for level 1");
    WriteFile(assets_ + "/tables/mission/ball mission.tab", "id\tname\n1\tA\n");
    WriteFile(assets_ + "/README.md", "notes for authors");
    ASSERT_EQ(Pack(assets_, out_), 0) << ReadFile(dir_ / "pack.log");
  }
  void TearDown() override {
    AssetBundleManager::ResetMain();
    AppInfo::Reset();
    MainThread::Reset();
  }
  // Returns the shell's status, 0 for success. Each run overwrites pack.log, so the log has to be
  // read before the next pack.
  int Pack(const std::string& assets, const std::string& out) {
    std::string cmd = std::string(IB_PACK_EXE) + " --assets '" + assets + "' --out '" + out + "' > '" +
                      (dir_ / "pack.log") + "' 2>&1";
    return std::system(cmd.c_str());
  }
  // Declared before the two paths, because members are initialized in order and both are built
  // from it.
  TempDir dir_;
  std::string assets_ = dir_ / "assets";
  std::string out_ = dir_ / "streamingassets";
};

TEST_F(PackedAssets, PackerWritesTheBundlesTheManifestAndThePackage) {
  for (const char* f : {"streamingassets.assetbundle", "shaders.assetbundle", "level_resources.assetbundle",
                        "mission_ice.assetbundle", "inkbridge.pkg"})
    EXPECT_TRUE(fs::exists(out_ + "/" + f)) << f;

  AssetBundleManager m(out_);
  const BundleManifest& manifest = m.Manifest();
  using V = std::vector<std::string>;
  // Three, because the manifest's own file and the package are not listed as bundles. The README
  // is in none of them, and the table goes into the package.
  ASSERT_EQ(manifest.bundles.size(), 3u);
  EXPECT_EQ(manifest.Find("shaders.assetbundle")->assets, V{"fx/glow.shader"});
  EXPECT_EQ(manifest.Find("level_resources.assetbundle")->assets,
            (V{"Prompt/level1.txt", "levels/chapter1/level1.prefab", "materials/ground.mat"}));
  EXPECT_EQ(manifest.Find("mission_ice.assetbundle")->assets, V{"x/mission_ice/ice1.prefab"});
  // Found in the JSON: the ice level names a material, the material a shader.
  EXPECT_EQ(manifest.Find("mission_ice.assetbundle")->dependencies, V{"level_resources.assetbundle"});
  EXPECT_EQ(manifest.Find("level_resources.assetbundle")->dependencies, V{"shaders.assetbundle"});
  EXPECT_TRUE(manifest.Find("shaders.assetbundle")->dependencies.empty());
  // Dependencies come first, followed all the way down, and the requested bundle is last.
  EXPECT_EQ(manifest.LoadOrder("mission_ice.assetbundle"),
            (V{"shaders.assetbundle", "level_resources.assetbundle", "mission_ice.assetbundle"}));

  // The same input packs to the same bytes, so rebuilds change nothing.
  std::string again = dir_ / "again";
  ASSERT_EQ(Pack(assets_, again), 0);
  for (const char* f : {"streamingassets.assetbundle", "level_resources.assetbundle", "inkbridge.pkg"})
    EXPECT_EQ(ReadFile(out_ + "/" + f), ReadFile(again + "/" + f)) << f;
}

// The packer must refuse such a file with a message instead of crashing, and must leave the
// earlier output as it was.
TEST_F(PackedAssets, JsonNestedTooDeepToScanFailsThePackAndKeepsTheLastOne) {
  // Read before the failing pack, to compare with what is on disk afterwards.
  const std::string manifest = ReadFile(out_ + "/streamingassets.assetbundle");
  const int depth = 200000;  // far past what the stack would hold walking it
  WriteFile(assets_ + "/levels/chapter1/deep.prefab",
            R"({"name": "deep", "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
  EXPECT_NE(Pack(assets_, out_), 0);
  EXPECT_NE(ReadFile(dir_ / "pack.log").find("levels/chapter1/deep.prefab nests JSON deeper than"), std::string::npos)
      << ReadFile(dir_ / "pack.log");
  EXPECT_EQ(ReadFile(out_ + "/streamingassets.assetbundle"), manifest);
}

// Start-up loads the shaders first and then the resources, which depend on them; that is why the
// shader bundle is counted twice.
TEST_F(PackedAssets, StartUpLoadsShadersAndResourcesAndReadsAssetsNow) {
  AssetBundleManager m(out_);
  LogCapture log;
  ASSERT_TRUE(m.Initialize());
  EXPECT_TRUE(log.Has(LogLevel::Info, "shader bundle load finished!shaders.assetbundle"));
  EXPECT_EQ(m.ReferenceCount("shaders.assetbundle"), 2);  // its own, and as a dependency
  EXPECT_EQ(m.ReferenceCount("level_resources.assetbundle"), 1);
  // By full path, by path without extension, by asset name.
  EXPECT_EQ(m.LoadAsset("shaders.assetbundle", "glow"), "glow shader text");
  EXPECT_EQ(m.LoadAsset("level_resources.assetbundle", "levels/chapter1/level1.prefab"), kLevel);
  EXPECT_EQ(m.LoadAsset("level_resources.assetbundle", "Prompt/level1"), "hint for level 1");
  // Prompt/level1.txt has the same base name, and the bare name still gives the prefab. The line
  // above needs the folder to reach the text.
  EXPECT_EQ(m.LoadAsset("level_resources.assetbundle", "level1"), kLevel);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

// The callback runs when the request finishes, and by then all three bundles must be loaded in
// dependency order.
TEST_F(PackedAssets, AsyncLoadFinishesOnLaterFramesAfterItsDependencies) {
  AssetBundleManager m(out_);
  int calls = 0;
  std::shared_ptr<AssetRequest> r = m.LoadAssetAsync("mission_ice.assetbundle", "ice1");
  ASSERT_TRUE(r);
  r->OnComplete([&](const AssetRequest& done) {
    ++calls;
    // Everything it depends on was there before it finished.
    EXPECT_EQ(m.LoadedBundles(), (std::vector<std::string>{"shaders.assetbundle", "level_resources.assetbundle",
                                                           "mission_ice.assetbundle"}));
    EXPECT_EQ(done.Bytes(), kIce);
  });
  EXPECT_FALSE(r->IsDone());
  EXPECT_TRUE(m.LoadedBundles().empty()) << "nothing loads inside the call";
  int frames = 0;
  float progress = 0;
  // The cap makes a request that never finishes fail the test instead of hanging it.
  while (!r->IsDone() && frames < 100) {
    MainThread::RunFrameTasks();
    ++frames;
    // Progress may stand still between frames but must not go back.
    EXPECT_GE(r->Progress(), progress);
    progress = r->Progress();
  }
  ASSERT_TRUE(r->IsDone());
  // Three frames for the shader, resource and ice bundles, and a fourth for the asset itself.
  EXPECT_EQ(frames, 4) << "one bundle a frame, then the asset";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r->Progress(), 1.0f);

  // A second load of the same bundle counts references; unloading gives them back.
  auto second = m.LoadAssetAsync("mission_ice.assetbundle", "x/mission_ice/ice1.prefab");
  for (int i = 0; i < 10 && !second->IsDone(); ++i) MainThread::RunFrameTasks();
  ASSERT_EQ(second->Bytes(), kIce);
  // Loading a bundle again also counts its dependencies again, so the resources stand at 2
  // although only the ice bundle was asked for.
  EXPECT_EQ(m.ReferenceCount("mission_ice.assetbundle"), 2);
  EXPECT_EQ(m.ReferenceCount("level_resources.assetbundle"), 2);
  // Each unload takes back one reference from the bundle and from what it depends on. After the
  // second, every count is zero and nothing stays loaded.
  m.UnloadBundle("mission_ice.assetbundle");
  EXPECT_EQ(m.ReferenceCount("mission_ice.assetbundle"), 1);
  m.UnloadBundle("mission_ice.assetbundle");
  EXPECT_TRUE(m.LoadedBundles().empty());
}

// Flips bytes inside one entry's compressed data; the archive's index stays intact.
std::string DamageEntry(std::string zip, const std::string& entry) {
  size_t name = zip.find(entry);  // first in the entry's own header, before the index
  // In a zip entry's local header the length of the extra field is the two bytes just before the
  // name, low byte first. The compressed data starts after the name and that field.
  size_t extra = static_cast<unsigned char>(zip[name - 2]) | static_cast<unsigned char>(zip[name - 1]) << 8;
  size_t data = name + entry.size() + extra;
  // Inverts six bytes, skipping the first two. The entry needs at least eight bytes of data, or
  // the change would run into whatever follows it.
  for (size_t i = data + 2; i < data + 8; ++i) zip[i] = static_cast<char>(~zip[i]);
  return zip;
}

// Each fault is tried with both ways of loading, and both must give no bytes and log the same
// error.
TEST_F(PackedAssets, BrokenBundlesAndMissingAssetsAreLoggedAndGiveNothing) {
  std::string resources = out_ + "/level_resources.assetbundle";
  std::string whole = ReadFile(resources);
  struct Case {
    const char* name;
    std::string bundleBytes;  // "" = the file is deleted
    std::string bundle, asset, logged;
  };
  const Case cases[] = {
      {"garbage bundle", "PK\x03\x04 this is no archive", "level_resources.assetbundle", "level1",
       "cannot load asset bundle level_resources.assetbundle"},
      {"truncated bundle", whole.substr(0, whole.size() / 2), "level_resources.assetbundle", "level1",
       "cannot load asset bundle level_resources.assetbundle"},
      {"missing bundle file", "", "level_resources.assetbundle", "level1",
       "cannot load asset bundle level_resources.assetbundle"},
      {"damaged entry", DamageEntry(whole, "levels/chapter1/level1.prefab"), "level_resources.assetbundle",
       "levels/chapter1/level1.prefab", "cannot read levels/chapter1/level1.prefab from bundle"},
      {"missing asset", whole, "level_resources.assetbundle", "level99",
       "asset level99 is not in bundle level_resources.assetbundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes or removes the file itself, so none depends on what the one before left
    // behind.
    if (c.bundleBytes.empty())
      fs::remove(resources);
    else
      WriteFile(resources, c.bundleBytes);
    for (bool async : {false, true}) {
      // A new manager each time, so a bundle opened earlier cannot hide the damage.
      AssetBundleManager m(out_);
      LogCapture log;
      std::optional<std::string> bytes;
      if (async) {
        auto r = m.LoadAssetAsync(c.bundle, c.asset);
        ASSERT_TRUE(r);
        for (int i = 0; i < 10 && !r->IsDone(); ++i) MainThread::RunFrameTasks();
        // A failed load still finishes; otherwise callers waiting for it would wait forever.
        ASSERT_TRUE(r->IsDone());
        bytes = r->Bytes();
      } else {
        bytes = m.LoadAsset(c.bundle, c.asset);
      }
      EXPECT_FALSE(bytes.has_value());
      EXPECT_TRUE(log.Has(LogLevel::Error, c.logged)) << log.Text();
    }
  }
  AssetBundleManager m(out_);
  LogCapture log;
  // A bundle the manifest does not know gives no request at all, unlike a known bundle that fails
  // to load, which gives a request without bytes.
  EXPECT_EQ(m.LoadAssetAsync("nowhere.assetbundle", "x"), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "nowhere.assetbundle is not in the manifest"));
}

// Nothing can be found without the manifest, so start-up reports failure and later loads return
// nothing.
TEST_F(PackedAssets, ADamagedManifestFailsStartUp) {
  WriteFile(out_ + "/streamingassets.assetbundle", "not a zip at all");
  AssetBundleManager m(out_);
  LogCapture log;
  EXPECT_FALSE(m.Initialize());
  EXPECT_TRUE(log.Has(LogLevel::Error, "cannot open the bundle manifest")) << log.Text();
  EXPECT_FALSE(m.LoadAsset("shaders.assetbundle", "glow"));
}

TEST_F(PackedAssets, PackageHoldsTablesUnderTheirUniquePath) {
  AppInfo::SetPackagePath(out_ + "/inkbridge.pkg");
  // Separators become underscores and spaces disappear, then the folder prefix and the bundle
  // suffix are added.
  EXPECT_EQ(PackageEntryName("tables/mission/ball mission.tab"), "assets/tables_mission_ballmission.tab.assetbundle");
  // Backslashes count as separators too, and upper and lower case are kept.
  EXPECT_EQ(PackageUniquePath("A\\B\\level 2.prefab"), "A_B_level2.prefab");
  AppPackage::Entry e = AppPackage::Read("assets/tables_mission_ballmission.tab.assetbundle");
  EXPECT_EQ(e.status, AppPackage::Status::Ok);
  EXPECT_EQ(e.bytes, "id\tname\n1\tA\n");
  {
    LogCapture log;
    // A table that is not there is Missing and stays quiet, while a package that cannot be opened
    // is Failed and is logged, as below. Callers can tell the two apart.
    EXPECT_EQ(AppPackage::ReadResource("tables/none.tab").status, AppPackage::Status::Missing);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "a missing table is not an error";
  }
  WriteFile(out_ + "/inkbridge.pkg", "damaged");
  // Closes the open package so that the next read has to open the damaged file.
  AppPackage::Close();
  LogCapture log;
  EXPECT_EQ(AppPackage::ReadResource("tables/mission/ball mission.tab").status, AppPackage::Status::Failed);
  EXPECT_TRUE(log.Has(LogLevel::Error, "cannot open the application package"));
}

// The same asset paths work whether the game is packed or runs from its source folder.
TEST_F(PackedAssets, ReadAssetServesBundlesAndPackageOrTheSourceFolder) {
  AppInfo::SetStreamingAssetsPath(out_);
  AppInfo::SetSourceAssetsPath(dir_ / "elsewhere");  // never read while bundles exist
  EXPECT_EQ(ReadAsset("Prompt/level1"), "hint for level 1");
  EXPECT_EQ(ReadAsset("levels\\chapter1\\level1.prefab"), kLevel);
  EXPECT_EQ(ReadAsset("tables/mission/ball mission.tab"), "id\tname\n1\tA\n");
  {
    LogCapture log;
    // FindAsset is for assets that may be absent and logs no warning, while ReadAsset treats the
    // same absence as an error.
    EXPECT_FALSE(FindAsset("Prompt/level2"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(ReadAsset("Prompt/level2"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "Prompt/level2")) << log.Text();
  }

  // Nothing packed: straight from the source folder, with or without extension.
  AssetBundleManager::ResetMain();
  AppInfo::SetStreamingAssetsPath(dir_ / "empty");
  AppInfo::SetPackagePath(dir_ / "empty/inkbridge.pkg");
  AppInfo::SetSourceAssetsPath(assets_);
  EXPECT_EQ(ReadAsset("Prompt/level1"), "hint for level 1");
  EXPECT_EQ(ReadAsset("materials/ground.mat"), kGround);
  EXPECT_EQ(AppPackage::ReadResource("tables/mission/ball mission.tab").bytes, "id\tname\n1\tA\n");
  EXPECT_FALSE(FindAsset("../assets/pack.json")) << "stays inside the assets folder";
}

// The packer replaces each drawing with a PNG of twice its width and height, and scales the
// settings beside it to match.
TEST_F(PackedAssets, SvgArtShipsAsSpritesDrawnAtTwiceItsSize) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20" rx="4"/></svg>)";
  WriteFile(assets_ + "/ui/panel.svg", svg);
  WriteFile(assets_ + "/ui/panel.svg.json", R"({"border": [4, 5, 6, 7], "pivot": [0.5, 0]})");
  WriteFile(assets_ + "/ui/icons/dot.svg", svg);
  ASSERT_EQ(Pack(assets_, out_), 0) << ReadFile(dir_ / "pack.log");
  AssetBundleManager m(out_);
  ASSERT_TRUE(m.Initialize());
  EXPECT_FALSE(m.LoadAsset("level_resources.assetbundle", "ui/panel.svg")) << "the source stays behind";
  for (const char* png : {"ui/panel.png", "ui/icons/dot.png"}) {
    auto bytes = m.LoadAsset("level_resources.assetbundle", png);
    ASSERT_TRUE(bytes) << png;
    // Makes sure the header bytes read below, 16 to 23, are there.
    ASSERT_GT(bytes->size(), 24u);
    ASSERT_EQ(bytes->substr(1, 3), "PNG") << png;
    // PNG numbers are stored high byte first. After the 8-byte signature and the first chunk's
    // length and type, the width is at 16 and the height at 20.
    auto be32 = [&](size_t at) {
      uint32_t v = 0;
      for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>((*bytes)[at + i]);
      return v;
    };
    EXPECT_EQ(be32(16), 60u) << png;  // the header's width and height
    EXPECT_EQ(be32(20), 40u) << png;
  }
  auto side = [&](const char* path) {
    // A missing file parses as null, and broken JSON gives a discarded value instead of throwing,
    // so either one fails the comparison.
    return Json::parse(m.LoadAsset("level_resources.assetbundle", path).value_or("null"), nullptr, false);
  };
  // The border is in pixels and doubles with the picture, the pivot is a fraction and stays. At
  // 200 pixels per unit the sprite keeps its intended size on screen.
  EXPECT_EQ(side("ui/panel.png.json"),
            Json::parse(R"({"border": [8, 10, 12, 14], "pivot": [0.5, 0], "pixelsPerUnit": 200})"));
  // A drawing without settings still gets a file, because the doubled resolution has to be
  // recorded.
  EXPECT_EQ(side("ui/icons/dot.png.json"), Json::parse(R"({"pixelsPerUnit": 200})"));

  // Broken art fails the pack and names the file.
  struct Case {
    const char* file;
    std::string bytes;
    const char* named;
  } cases[] = {{"ui/bad.svg", "<svg><rect", "ui/bad.svg"},
               {"ui/nosize.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", "ui/nosize.svg"},
               {"ui/panel.svg.json", R"({"border": [1, 2]})", "ui/panel.svg.json"},
               {"ui/panel.svg.json", R"({"scale": 3})", "ui/panel.svg.json"},
               {"ui/icons/dot.png", "png bytes", "ui/icons/dot.svg and ui/icons/dot.png"}};
  for (const Case& c : cases) {
    TempDir d;
    std::string a = d / "assets";
    // Each case breaks one file in a fresh copy of the good folder, so the failure can only come
    // from that file. The last case adds a PNG with the name that the drawing would be packed
    // under.
    fs::copy(assets_, a, fs::copy_options::recursive);
    WriteFile(a + "/" + c.file, c.bytes);
    EXPECT_NE(Pack(a, d / "out"), 0) << c.file;
    EXPECT_NE(ReadFile(dir_ / "pack.log").find(c.named), std::string::npos) << ReadFile(dir_ / "pack.log");
  }
}

TEST_F(PackedAssets, SoundTextShipsAsOggAndBrokenSoundsFailThePackByLine) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is needed (Debian: sox, libsox-fmt-all)";
  // Three slots of 0.1 seconds, the last one a rest, and 0.2 of padding make 0.5.
  WriteFile(assets_ + "/sounds/chime.sox", "# two notes\nvoice\nnotes 0.1 sine : C5 E5 -\nmix pad 0 0.2 reverb 20\n");
  // Four slots of 0.25 seconds make 1.0, the same length as the second voice.
  WriteFile(assets_ + "/sounds/tune.sox", "loop\nvoice\nnotes 0.25 pluck : C4 . G4 -\nvoice\nsynth 1 sine C3\n");
  ASSERT_EQ(Pack(assets_, out_), 0) << ReadFile(dir_ / "pack.log");
  AssetBundleManager m(out_);
  ASSERT_TRUE(m.Initialize());
  EXPECT_FALSE(m.LoadAsset("level_resources.assetbundle", "sounds/chime.sox")) << "the source stays behind";
  for (auto [name, seconds] : {std::pair{"chime", 0.5}, std::pair{"tune", 1.0}}) {
    auto bytes = m.LoadAsset("level_resources.assetbundle", std::string("sounds/") + name + ".ogg");
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(bytes->substr(0, 4), "OggS") << name;
    std::string file = dir_ / (std::string(name) + ".ogg");
    WriteFile(file, *bytes);
    // Here sox only prints the length of the file in seconds.
    FILE* p = ::popen(("sox --i -D '" + file + "'").c_str(), "r");
    double d = 0;
    ASSERT_EQ(std::fscanf(p, "%lf", &d), 1);
    ::pclose(p);
    EXPECT_NEAR(d, seconds, 0.01) << name << ": notes, rests and holds add up; a loop keeps its length";
  }

  struct Case {
    const char* text;
    // Text that must appear in the log beside the file's name. For mistakes in the script itself
    // it includes the line, counted from 1.
    const char* named;
  } cases[] = {{"voice\nnotes 0.1 sine : C5 H4\n", "line 2: 'H4' is not a note"},
               {"notes 0.1 sine : C5\n", "line 1: a voice starts with the line 'voice'"},
               {"level -20\nvoice\nsynth 0.1 sine 440\n", "line 1: level"},
               {"voice\nsynth 0.1 sine 440 wobble\n", "sox failed"},
               {"voice\nsynth 0.1 sine 440 vol 0\n", "silent"},
               {"# nothing\n", "no voice"}};
  // As with the drawings, every broken sound is packed in its own copy of the folder, which would
  // pack without it.
  for (const Case& c : cases) {
    TempDir d;
    std::string a = d / "assets";
    fs::copy(assets_, a, fs::copy_options::recursive);
    WriteFile(a + "/sounds/bad.sox", c.text);
    EXPECT_NE(Pack(a, d / "out"), 0) << c.text;
    std::string log = ReadFile(dir_ / "pack.log");
    EXPECT_NE(log.find("sounds/bad.sox"), std::string::npos) << log;
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
  }
}

// Covers the real content, which the small sample folder cannot: it has to pack with its own
// rules, and the result has to start up.
TEST_F(PackedAssets, TheGamesOwnAssetsPack) {
  EXPECT_EQ(Pack(std::string(IB_SOURCE_DIR) + "/assets", dir_ / "game"), 0) << ReadFile(dir_ / "pack.log");
  AssetBundleManager m(dir_ / "game");
  EXPECT_TRUE(m.Initialize());
}

}  // namespace
}  // namespace ib
