// The nickname screen and the rank list over a scripted web API on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ScreensFixture.h"
#include "data/DataMgr.h"
#include "data/PrefKeys.h"
#include "platform/AppInfo.h"
#include "platform/Http.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"
#include "services/RankDateMgr.h"
#include "services/ScriptedServer.h"
#include "ui/UIIconItem.h"
#include "ui/UINameSetting.h"

namespace ib::test {
namespace {

class NameAndRank : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Settings::ApplyOverride("apiHost=" + server.Url());
    WriteAsset("services/names.txt", "Pip\n");
  }
  void TearDown() override {
    Settings::Reset();
    ScreensFixture::TearDown();
  }
  void StartWithAvatars() {
    Start();
    auto& info = config->UserInfoConfig;
    info.UserNameLength = 6;
    for (const char* s : {"coin", "idea", "star_full"}) {
      HeadSprites h;
      h.HeadSprite.path = h.UserImages.path = h.RankHeadSprite.path = std::string("ui/icons/") + s;
      info.HeadSprites.push_back(h);
    }
    Settle();
  }
  void Settle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Http::InFlight() > 0 && std::chrono::steady_clock::now() < until);
    Frames(1);
  }
  // Request queries of the rename pairs (nickname record, registration) after the anonymous one,
  // sorted: the two of a pair travel at once.
  std::vector<std::string> Renames() {
    std::vector<std::string> out;
    const std::string dev = "device_id=" + AppInfo::DeviceId();
    for (const std::string& t : server.Targets()) {
      for (const char* p : {"/api/nickname.php?", "/api/rankinfo.php?operate_type=SetUserInfo&"}) {
        const std::string prefix = std::string(p) + dev + "&";
        if (t.rfind(prefix, 0) == 0 && t.find("Anonymity") == std::string::npos) {
          std::string q = t.substr(prefix.size());
          out.push_back(std::string(p[5] == 'n' ? "N " : "R ") + q.substr(0, q.find("&timezone")));
        }
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  ScriptedServer server;
};

TEST_F(NameAndRank, TheNameScreenSavesAValidNameEncodedAndSendsAvatarChangesOnLeaving) {
  StartWithAvatars();
  UITestDriver driver(*engine_);
  UINameSetting* screen = ui->nameSettingView.get();
  ASSERT_NE(screen, nullptr);
  c->ShowNickName();
  Frames(2);
  EXPECT_EQ(driver.TextOf("UINameSetting/card/nameText"), "Pip") << "a first visit picks a name from the list";
  const int head = PlayerPrefs::GetInt(PrefKeys::iconKey, -1);
  ASSERT_GE(head, 0);
  ASSERT_LT(head, 3);
  EXPECT_TRUE(driver.IsVisible("picker/content/icon2"));

  ASSERT_TRUE(driver.Click("UINameSetting/card/editNameBtn"));
  EXPECT_EQ(driver.TextOf("editPanel/panel/inputField"), "Pip");
  ASSERT_TRUE(driver.Type("editPanel/panel/inputField", "Zoë 猫 toolong"));
  ASSERT_TRUE(driver.Click("editPanel/panel/okBtn"));
  EXPECT_TRUE(driver.IsVisible("editPanel/panel/errorText"));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::nickNmaeKey), "Pip");
  Frames(160);
  EXPECT_FALSE(driver.IsVisible("editPanel/panel/errorText")) << "the error goes after 2.5 s";

  screen->inputField->SetText("Zoë 猫");
  ASSERT_TRUE(driver.Click("editPanel/panel/okBtn"));
  Settle();
  EXPECT_FALSE(driver.IsVisible("UINameSetting/editPanel"));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::nickNmaeKey), "Zoë 猫");
  const std::string name = "nickname=Zo%C3%AB%20%E7%8C%AB&head_id=" + std::to_string(head);
  EXPECT_EQ(Renames(), (std::vector<std::string>{"N " + name, "R " + name}));

  // Only the avatar changes: the pair goes once, when the screen is left.
  const int other = (head + 1) % 3;
  ASSERT_TRUE(driver.Click("picker/content/icon" + std::to_string(other) + "/frame"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::iconKey, -1), other);
  EXPECT_TRUE(driver.IsVisible("picker/content/icon" + std::to_string(other) + "/selected"));
  EXPECT_FALSE(driver.IsVisible("picker/content/icon" + std::to_string(head) + "/selected"));
  Settle();
  EXPECT_EQ(Renames().size(), 2u);
  ASSERT_TRUE(driver.Click("UINameSetting/returnBtn"));
  Settle();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  const std::string moved = "nickname=Zo%C3%AB%20%E7%8C%AB&head_id=" + std::to_string(other);
  std::vector<std::string> both{"N " + name, "N " + moved, "R " + name, "R " + moved};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(Renames(), both);
}

}  // namespace
}  // namespace ib::test
