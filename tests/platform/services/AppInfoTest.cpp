/*
 * Checks where the application keeps its data, how it identifies the device, and what it derives
 * from the locale and time zone. AppInfo holds its answers in static state, so the fixture resets
 * it around each test, and a test resets it again to act as a fresh start. Environment variables
 * are changed through a scoped helper that restores them, so the tests do not affect one another.
 */
#include "platform/AppInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "common/TempDir.h"
#include "platform/Log.h"

namespace ib {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // A null value removes the variable. Only the pointer to the name is kept, so the name must
  // outlive the object.
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied before the change, because setenv may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    // Makes the C library read TZ again; without it local time could keep the earlier zone.
    tzset();
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
    tzset();
  }

 private:
  const char* name_;
  // Empty means the variable was not set, which differs from being set to an empty text, and leads
  // to unsetenv on the way out.
  std::optional<std::string> old_;
};

class AppInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { AppInfo::Reset(); }
  void TearDown() override { AppInfo::Reset(); }
  TempDir dir_;
};

TEST_F(AppInfoTest, DataFolderFollowsXdgUnlessSetAndIsCreated) {
  {
    EnvVar xdg("XDG_DATA_HOME", dir_.path().c_str());
    EXPECT_EQ(AppInfo::DataPath(), dir_ / "inkbridge");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "inkbridge"));
  }
  AppInfo::Reset();
  {
    // With the XDG variable gone, the path falls back to a folder under HOME.
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", dir_.path().c_str());
    EXPECT_EQ(AppInfo::DataPath(), dir_ / ".local/share/inkbridge");
  }
  // The trailing slash is dropped from the stored path.
  AppInfo::SetDataPath(dir_ / "given/");
  EXPECT_EQ(AppInfo::DataPath(), dir_ / "given");
  AppInfo::SetStreamingAssetsPath(dir_ / "sa");
  EXPECT_EQ(AppInfo::PackagePath(), dir_ / "sa/inkbridge.pkg");
}

TEST_F(AppInfoTest, DeviceIdIsMadeOnceAndKept) {
  AppInfo::SetDataPath(dir_.path());
  std::string id = AppInfo::DeviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  // Forgets the identifier in memory, so the same value can only come back from the data folder.
  AppInfo::Reset();
  AppInfo::SetDataPath(dir_.path());
  EXPECT_EQ(AppInfo::DeviceId(), id);

  // Another data folder is another install.
  TempDir other;
  AppInfo::SetDataPath(other.path());
  EXPECT_NE(AppInfo::DeviceId(), id);

  // An unreadable identifier is replaced, with a warning, and the new one kept.
  WriteFile(other / "device_id", "half an id");
  AppInfo::Reset();
  AppInfo::SetDataPath(other.path());
  LogCapture log;
  std::string fresh = AppInfo::DeviceId();
  EXPECT_TRUE(log.Has(LogLevel::Warning, "device identifier")) << log.Text();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_EQ(ReadFile(other / "device_id"), fresh + "\n");
}

TEST_F(AppInfoTest, LanguageNamesFromTheLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN.UTF-8", "Chinese"}, {"zh_TW", "Chinese"},          {"en_US.utf8", "English"},
      {"de", "German"},           {"pt_BR.UTF-8", "Portuguese"}, {"nb_NO", "Norwegian"},
      {"C", "Unknown"},           {"POSIX", "Unknown"},          {"", "Unknown"},
      {"xx_YY", "Unknown"},
  };
  for (const auto& [locale, name] : cases) EXPECT_EQ(AppInfo::LanguageNameForLocale(locale), name) << locale;
  // LC_ALL outranks the other two, so a value from the machine running the test would hide them.
  EnvVar all("LC_ALL", nullptr);
  EnvVar messages("LC_MESSAGES", "ja_JP.UTF-8");
  EnvVar lang("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(AppInfo::SystemLanguage(), "Japanese");
}

TEST_F(AppInfoTest, UtcOffsetFollowsTheTimeZone) {
  // POSIX zone texts count west of UTC as positive.
  const std::pair<const char*, double> cases[] = {
      {"CST-8", 8.0}, {"NPT-5:45", 5.75}, {"NST+3:30", -3.5}, {"UTC0", 0.0}};
  for (const auto& [zone, hours] : cases) {
    EnvVar tz("TZ", zone);
    // For example, "NPT-5:45" is 5 + 45 / 60 = 5.75 hours, or 20700 seconds.
    EXPECT_EQ(AppInfo::UtcOffsetHours(), hours) << zone;
    EXPECT_EQ(AppInfo::UtcOffsetSeconds(), static_cast<long>(hours * 3600)) << zone;
  }
}

TEST_F(AppInfoTest, VersionAndModelAreNeverEmpty) {
  EXPECT_FALSE(AppInfo::Version().empty());
  EXPECT_FALSE(AppInfo::DeviceModel().empty());
}

}  // namespace
}  // namespace ib
