/*
 * Checks how Settings combines a caller's default, the settings.json in the data folder and
 * key=value overrides, each of which wins over the one before. The fixture gives every test an
 * empty data folder and resets the static state on both sides of it. Tests write the file after
 * the reset and then simply read a value, so the first read has to bring the file in.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/TempDir.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"

namespace ib {
namespace {

using test::TempDir;
using test::WriteFile;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Reset();
    AppInfo::Reset();
    AppInfo::SetDataPath(dir_.path());
  }
  void TearDown() override {
    Settings::Reset();
    AppInfo::Reset();
  }
  TempDir dir_;
};

TEST_F(SettingsTest, DefaultsKeepTheGameOffline) {
  EXPECT_EQ(Settings::ApiHost(), "");
  EXPECT_FALSE(Settings::Has("apiHost"));
  EXPECT_EQ(Settings::GetInt("adDelayMs", 500), 500);
}

TEST_F(SettingsTest, FileValuesAndOverridesFromTheCommandLine) {
  WriteFile(dir_ / "settings.json",
            R"({"apiHost": "http://127.0.0.1:8080", "adFillRate": 0.75, "adDelayMs": 200,
                "adsOn": true})");
  EXPECT_EQ(Settings::ApiHost(), "http://127.0.0.1:8080");
  EXPECT_EQ(Settings::GetFloat("adFillRate"), 0.75f);
  EXPECT_EQ(Settings::GetInt("adDelayMs"), 200);
  EXPECT_TRUE(Settings::GetBool("adsOn"));

  // Only the first equals sign divides key from value, so the query part x=a=b stays whole.
  EXPECT_TRUE(Settings::ApplyOverride("apiHost=http://localhost:9000/base?x=a=b"));
  Settings::ApplyOverrides({{"adDelayMs", "0"}, {"adsOn", "false"}, {"adFillRate", "1"}});
  Settings::Load();  // overrides outlive a reload of the file
  EXPECT_EQ(Settings::ApiHost(), "http://localhost:9000/base?x=a=b");
  EXPECT_EQ(Settings::GetInt("adDelayMs"), 0);
  // The default is true here, so a false result can come only from a stored value.
  EXPECT_FALSE(Settings::GetBool("adsOn", true));
  EXPECT_EQ(Settings::GetFloat("adFillRate"), 1.0f);
}

TEST_F(SettingsTest, BadValuesAreLoggedAndGiveDefaults) {
  struct Case {
    const char* file;  // nullptr: no file; kFolder: a folder in its place
    const char* override;
    const char* logged;
  };
  // Recognised by its address, not its text, so the table and the comparison below must both use
  // this one array.
  static const char kFolder[] = "(a folder)";
  // 2 << 20 is 2,097,152 characters. The string has to outlive the table, which keeps only its
  // c_str() pointer.
  const std::string huge = "{\"apiHost\": \"" + std::string(2 << 20, 'x') + "\"}";
  const Case cases[] = {
      {"{\"apiHost\": ", nullptr, "settings file"},
      {kFolder, nullptr, "settings.json is a directory; using defaults"},
      {huge.c_str(), nullptr, "settings.json is larger than"},
      {"[1, 2]", nullptr, "must hold an object"},
      {R"({"adDelayMs": "soon"})", nullptr, R"(field "adDelayMs" should be an integer)"},
      {R"({"apiHost": 8080})", nullptr, R"(setting "apiHost" should be a string)"},
      {nullptr, "adDelayMs=soon", R"(setting "adDelayMs" should be an integer)"},
      {nullptr, "apiHost", "is not of the form key=value"},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters so that the huge file does not flood the failure output.
    SCOPED_TRACE(c.file ? std::string(c.file).substr(0, 40) : c.override);
    Settings::Reset();
    // The case before may have left either a file or a folder here; remove_all takes both and
    // accepts a missing path.
    std::filesystem::remove_all(dir_ / "settings.json");
    if (c.file == kFolder)
      std::filesystem::create_directory(dir_ / "settings.json");
    else if (c.file)
      WriteFile(dir_ / "settings.json", c.file);
    // Capture starts before the override and the first read, since the error may be logged by
    // either.
    LogCapture log;
    if (c.override) Settings::ApplyOverride(c.override);
    EXPECT_EQ(Settings::ApiHost(), "");
    EXPECT_EQ(Settings::GetInt("adDelayMs", 500), 500);
    EXPECT_TRUE(log.Has(LogLevel::Error, c.logged)) << log.Text();
  }
}

}  // namespace
}  // namespace ib
