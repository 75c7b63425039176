/*
 * Starts the platform services on a temporary folder, checks each through its own static
 * interface, then stops them and reopens the preferences file to prove that the written value
 * reached it. The services keep process-wide state, so the test resets it before it begins and
 * again at the end.
 */
#include "platform/Services.h"

#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "platform/AppInfo.h"
#include "platform/Prefs.h"
#include "platform/Resources.h"
#include "platform/Settings.h"

namespace ib {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(StartServices, WiresFoldersSettingsStoreAndResources) {
  TempDir dir;
  WriteFile(dir / "data/settings.json", R"({"apiHost": "http://from-file", "adDelayMs": 100})");
  WriteFile(dir / "assets/Prompt/level7.txt", "hint 7");
  AppInfo::Reset();
  Settings::Reset();
  AppInfo::SetSourceAssetsPath(dir / "assets");
  // The command-line entry names apiHost, which the file sets too, so the override must win;
  // adDelayMs is only in the file and stays 100.
  StartServices({dir / "data", dir / "no-bundles", {"apiHost=http://127.0.0.1:8080"}});

  EXPECT_EQ(AppInfo::DataPath(), dir / "data");
  EXPECT_EQ(Settings::ApiHost(), "http://127.0.0.1:8080");
  EXPECT_EQ(Settings::GetInt("adDelayMs"), 100);
  EXPECT_EQ(PlayerPrefs::Path(), dir / "data/prefs.db");
  PlayerPrefs::SetInt("coin", 9);
  EXPECT_EQ(Resources::ReadBytes("Prompt/level7.txt"), "hint 7");
  EXPECT_FALSE(Resources::ReadBytes("Prompt/level8.txt"));

  StopServices();
  PlayerPrefs::Open(dir / "data/prefs.db");
  EXPECT_EQ(PlayerPrefs::GetInt("coin"), 9);
  PlayerPrefs::Close();
  Resources::SetByteSource(nullptr);
  Settings::Reset();
  AppInfo::Reset();
}

}  // namespace
}  // namespace ib
