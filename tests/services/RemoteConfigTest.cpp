// The switch record, the A/B test answer and the update check, through real
// requests to a scripted web API on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScriptedServer.h"
#include "common/GameWorld.h"
#include "data/PrefKeys.h"
#include "platform/HostActivity.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "services/RemoteConfig.h"

namespace ib {
namespace {

// A host that keeps the dialogs it is asked to show.
struct DialogHost : HostActivity {
  // Static, because HostActivity takes ownership of the host and the test keeps no pointer to it.
  // The list therefore outlives each host, and SetUp has to empty it.
  static inline std::vector<std::vector<std::string>> dialogs;
  void IndirectShowDialog(const std::string& title, const std::string& message, const std::string& confirm,
                          const std::string& cancel, const std::string& tag) override {
    dialogs.push_back({title, message, confirm, cancel, tag});
  }
};

class Remote : public test::GameWorld {
 protected:
  // server_ is a member, so it has bound its port before SetUp runs and its URL can go straight
  // into the apiHost setting.
  void SetUp() override {
    GameWorld::SetUp();
    DialogHost::dialogs.clear();
    HostActivity::Set(std::make_unique<DialogHost>());
    Settings::ApplyOverride("apiHost=" + server_.Url());
  }
  void TearDown() override {
    Settings::Reset();
    HostActivity::Set(nullptr);
    // A switch answer writes this static (the first test leaves 90 in it), so it is put back for
    // the tests that follow.
    DataMgr::ShowAdInterval = 60;
    GameWorld::TearDown();
  }
  // Frames until every request has been answered (at most 5 s).
  void Settle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A frame runs before the first look at InFlight, so a request that a component sends only
    // once frames run is waited for too. Running out of time fails nothing here; the caller's
    // expectations have to notice.
    do {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Http::InFlight() > 0 && std::chrono::steady_clock::now() < until);
    Frames(1);
  }
  size_t Requests(const std::string& path) {
    size_t n = 0;
    // A match at position 0 is a prefix test, so "/api/testab.php?device_id=..." counts as a
    // request of "/api/testab.php". Each match adds 1.
    for (const std::string& t : server_.Targets()) n += t.rfind(path, 0) == 0;
    return n;
  }

  test::ScriptedServer server_;
};

TEST_F(Remote, TheSwitchRecordHasItsDefaultsUntilAValidAnswerReplacesIt) {
  using F = GameController::EFunctionSwitch;
  auto config = MakeConfig({1});
  config->startLogoLevel = -1;
  // Only one answer is lined up. Later requests of this path get the server's "success", which is
  // no switch record either.
  server_.Answer("/api/functionswitch.php", {R"({"shop":0,"ad_interval":90,"extra":"ignored"})"});
  GameController* c = MakeController(config);
  EXPECT_TRUE(c->CheckFunSwitch(F::eShop)) << "defaults while the request runs";
  Settle();
  EXPECT_EQ(Requests("/api/functionswitch.php"), 1u);
  EXPECT_FALSE(c->CheckFunSwitch(F::eShop));
  // The answer has no entry for this switch, so it keeps its default, and the unknown "extra" does
  // not spoil the record.
  EXPECT_TRUE(c->CheckFunSwitch(F::eAd));
  EXPECT_EQ(DataMgr::ShowAdInterval, 90);

  // Answers that are no switch record leave the defaults of the new request.
  for (const char* bad : {"<html>busy</html>", "[1,2]", R"({"shop":"off"})", ""}) {
    // In the first round shop is still off from the server's answer, so the check for true below
    // also shows that a new request puts the defaults back. The bad text is handed over directly,
    // without the server.
    c->RequestSwichtData();
    EXPECT_FALSE(c->OnSwitchAnswer(bad)) << bad;
    EXPECT_TRUE(c->CheckFunSwitch(F::eShop)) << bad;
  }
  // The loop has started requests of its own; they are drained before TearDown resets the settings
  // and the host.
  Settle();
}

TEST_F(Remote, TestSceneModeAsksForNoSwitches) {
  MakeController(MakeConfig({1}), /*testscene=*/true);
  Settle();
  EXPECT_EQ(Requests("/api/functionswitch.php"), 0u);
}

TEST_F(Remote, TheAbAnswerStoresItsGroupOrMinusOne) {
  struct Case {
    const char* answer;
    int stored;
  } cases[] = {{"TestABType:2", 2}, {"none", -1}, {"TestABType:x", -1}, {"TestABType:0", 0}};
  for (const Case& k : cases) {
    server_.Answer("/api/testab.php", {k.answer});
    // 7 is stored by none of the cases and 99 is the fallback for a missing key, so neither a
    // skipped write nor a deleted key can pass for a stored -1.
    PlayerPrefs::SetInt(PrefKeys::testABKey, 7);
    GameObject::Create("ab")->AddComponent<TestABMono>();
    Settle();
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::testABKey, 99), k.stored) << k.answer;
  }
  EXPECT_EQ(server_.Targets().back(), "/api/testab.php?device_id=" + AppInfo::DeviceId());
  // The next configuration access reads the new group.
  PlayerPrefs::SetInt(PrefKeys::testABKey, 2);
  EXPECT_EQ(DataMgr::GetDeviceAbType(), 2);
}

TEST_F(Remote, TheUpdateDialogIsAskedForOnlyForANewerVersion) {
  struct Case {
    const char* ver;
    const char* current;
    bool newer;
  } cases[] = {{"1.6", "1.5", true},      {"1.5", "1.5", false},    {"1.10", "1.9", false}, {"0.2", "0.1.0", true},
               {"0.1.0", "0.1.0", false}, {"0.1.1", "0.1.0", true}, {"1.5.x", "1.5", false}};
  for (const Case& k : cases) EXPECT_EQ(UiUpdate::IsNewer(k.ver, k.current), k.newer) << k.ver << " vs " << k.current;

  // One answer for each round of the loop: a newer version, an older one, and text that is not
  // JSON. Only the first may lead to a dialog, hence the count of 1 after all three.
  server_.Answer("/api/updateInfo.php",
                 {R"({"ver":"9.5","updateInfo":"New levels","downLoadPath":""})", R"({"ver":"0.0.1"})", "nope"});
  for (int i = 0; i < 3; ++i) {
    GameObject::Create("update")->AddComponent<UiUpdate>();
    Settle();
  }
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(DialogHost::dialogs.size(), 1u);
  EXPECT_EQ(DialogHost::dialogs[0],
            (std::vector<std::string>{"Update 9.5", "New levels", "Update", "Cancel", "UpdateDialog"}));
}

}  // namespace
}  // namespace ib
