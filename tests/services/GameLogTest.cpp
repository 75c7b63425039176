// The gameplay log's records, its spool files and their upload to a web API
// on 127.0.0.1 whose answers each test scripts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "ScriptedServer.h"
#include "common/GameWorld.h"
#include "data/PrefKeys.h"
#include "platform/Settings.h"
#include "services/EventTracking.h"
#include "services/GameLog.h"

namespace ib {
namespace {

using T = GameLog::LOG_TYPE;

// FromParts gives an optional, and it is dereferenced unchecked, so only real times of day may be
// passed. The date is the same for every record, so expected texts differ in the time alone.
DateTime At(int h, int m, int s) { return *DateTime::FromParts(2026, 12, 24, h, m, s); }

TEST(GameLogText, EveryRecordTypeHasItsText) {
  StageNode stage;
  stage.level = 102;
  stage.sumLength = 12.5f;
  stage.lineCount = 3;
  stage.firstTime = 1.25f;
  stage.constTime = 9.5f;
  stage.isWin = true;
  stage.log = "WIN";
  stage.startCount = 2;
  stage.itemState = "1/1";
  stage.fps = 59;
  stage.hintCreate = true;
  // Filled by position, in the order the text prints the fields: itemtype 1, changetype 2,
  // gaintype 0, consumetype 1, coin 40, idea 3, categories 2, categoriesindex 5. Reordering the
  // struct's members would shift these values without a compile error where the types allow it.
  ItemNode item{1, 2, 0, 1, 40, 3, 2, 5};
  const std::string model = AppInfo::DeviceModel(), language = AppInfo::SystemLanguage();
  // Each pair holds a built text and the whole string expected, so field order, names and number
  // formats are all fixed here. Floats drop trailing zeros (12.5f gives 12.5), bools read True or
  // False, and very small or large floats switch to an E form with a signed exponent of at least
  // two digits.
  const std::pair<std::string, std::string> cases[] = {
      {GameLog::StageText(stage, At(9, 8, 7)),
       "&log_type=stage&level=102&line_count=3&sum_length=12.5&first_time=1.25&const_time=9.5&is_win=True&log=WIN"
       "&create_time=2026-12-24 09:08:07&star_count=2&item_state=1/1&fps=59&click_hint=False&hint_create=True"},
      {GameLog::LoginText({LoginNode::LOGIN_TYPE::BACKTO, 75.5f}, At(23, 0, 1)),
       "&log_type=login&type=1&device_model=" + model + "&os=ANDROID&dt=2026-12-24 23:00:01&language=" + language +
           "&online_time=75.5"},
      {GameLog::SettingText({0, 1, -0.25f, 0.1f}), "&log_type=setting&op1=0&op2=1&offset_x=-0.25&offset_y=0.1"},
      {GameLog::AdText({AdNode::ADWELFARE::PROMPT, 7}), "&log_type=ad&type=4&level=7"},
      {GameLog::OperateText({OperateNode::OPERATE::SETTHEME}), "&log_type=operate&type=3"},
      {GameLog::WatchText({5, At(10, 0, 0), At(10, 1, 15)}), "&log_type=push&watch_time=15&level=5"},
      {GameLog::ItemText(item),
       "&log_type=item&itemtype=1&changetype=2&gaintype=0&consumetype=1&coin=40&idea=3&categories=2"
       "&categoriesindex=5"},
      {GameLog::BallMissionText(120, 95), "&log_type=ballmission&score=120&const_time=95"},
      {GameLog::IceMissionText(stage),
       "&log_type=icemission&level=102&touch_count=3&const_time=9.5&is_win=True"
       "&click_hint=False"},
      {GameLog::FloatText(0) + " " + GameLog::FloatText(1e-5f) + " " + GameLog::FloatText(3e20f), "0 1E-05 3E+20"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
  // A value without a spool file gives an empty path instead of another type's file.
  EXPECT_EQ(GameLog::GetPath(static_cast<T>(5)), "");
}

class GameLogUpload : public test::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    // 5 h 30 min, or 19800 s: an offset that is not a whole hour, so the hours and minutes fields
    // of the requests are both non-zero.
    GameClock::SetUtcOffsetSeconds(5 * 3600 + 1800);
    // Offline at start: the login and settings records of the start stay spooled.
    tracker_ = GameObject::Create("EventTracking")->AddComponent<EventTracking>();
    // The tracker's start needs a frame. It must have run before the spools are emptied below, or
    // its records would turn up among those a test sends.
    Frames(1);
    // WriteLog replaces a spool's content, so an empty list clears it.
    for (T t : GameLog::kTypes) GameLog::WriteLog({}, t);
    // The server is set only now, after the clearing, so its list of requests holds nothing from
    // the start.
    Settings::ApplyOverride("apiHost=" + server_.Url());
  }
  void TearDown() override {
    // The settings and the clock's offset are static and outlive the fixture; left as they are,
    // they would carry over into the next test.
    Settings::Reset();
    GameClock::SetUtcOffsetSeconds(std::nullopt);
    GameWorld::TearDown();
  }

  // Runs frames until no upload of `t` is running (at most 5 s).
  void Settle(T t) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The body runs before the first check, so at least one frame passes even if nothing is being
    // sent yet. Both conditions count: a record can still be queued in memory when no upload is
    // running.
    do {
      Frames(1);
      // Frames run far faster than real time here, so the pause gives the server's answer a chance
      // to arrive between them.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while ((EventTracking::IsSending(t) || !GameLog::Queued(t).empty()) && std::chrono::steady_clock::now() < until);
    // A fatal assertion in a helper returns from the helper only. The failure is recorded, but the
    // calling test goes on.
    ASSERT_FALSE(EventTracking::IsSending(t));
  }

  // The record part of each request (from "&log_type=" on, record id dropped).
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    for (const std::string& t : server_.Targets()) {
      // Throws if a request lacks "&log_type=", because substr is then given npos. So every
      // request the server sees must carry a record.
      std::string r = t.substr(t.find("&log_type="));
      // Records written straight to a spool by a test have no rec_id. find then returns npos and
      // the whole rest is kept.
      out.push_back(r.substr(0, r.find("&rec_id=")));
    }
    return out;
  }

  test::ScriptedServer server_;
  EventTracking* tracker_ = nullptr;
};

TEST_F(GameLogUpload, StageRecordsGoNewestFirstAndOthersInOrderAndTheSpoolEmpties) {
  // Writing the spool directly gives known records without ids, and nothing is sent until
  // SendDataToServer is called.
  GameLog::WriteLog({"&log_type=operate&type=1", "&log_type=operate&type=2", "&log_type=operate&type=3"}, T::OPERATE);
  GameLog::SendDataToServer(T::OPERATE);
  Settle(T::OPERATE);
  // The spool is chosen by the type argument, not by the log_type in the text, so ad records can
  // stand in the stage spool and be told apart from the operate ones.
  GameLog::WriteLog({"&log_type=ad&type=1&level=1", "&log_type=ad&type=2&level=1", "&log_type=ad&type=3&level=1"},
                    T::STAGE);
  GameLog::SendDataToServer(T::STAGE);
  Settle(T::STAGE);
  // Operate records leave as 1, 2, 3. From the stage spool, also written as 1, 2, 3, the last goes
  // first and the older ones follow in file order: 3, 1, 2.
  EXPECT_EQ(Records(), (std::vector<std::string>{"&log_type=operate&type=1", "&log_type=operate&type=2",
                                                 "&log_type=operate&type=3", "&log_type=ad&type=3&level=1",
                                                 "&log_type=ad&type=1&level=1", "&log_type=ad&type=2&level=1"}));
  EXPECT_TRUE(GameLog::ReadLog(T::OPERATE).empty());
  EXPECT_TRUE(GameLog::ReadLog(T::STAGE).empty());

  // The request's own fields: consecutive log ids, the time zone with its sign kept.
  auto targets = server_.Targets();
  std::string first = targets[0].substr(0, targets[0].find("&log_type="));
  // rfind with position 0 can match only at the start, so the result 0 means "begins with".
  EXPECT_EQ(first.rfind("/api/log.php?device_id=" + AppInfo::DeviceId() + "&ver=" + AppInfo::Version() + "&log_id=", 0),
            0u)
      << first;
  // The plus sign must arrive as %2B, since a bare + in a query is commonly read as a space. The
  // 19800 s offset splits into +5 hours and +30 minutes, each with its own sign.
  EXPECT_NE(first.find("&client_ab=0&timezonehours=%2B5&timezoneminutes=%2B30"), std::string::npos) << first;
  auto logId = [](const std::string& t) {
    // 8 is the length of "&log_id=", so `at` points to the first digit.
    size_t at = t.find("&log_id=") + 8;
    return std::stoi(t.substr(at, t.find('&', at) - at));
  };
  EXPECT_EQ(logId(targets[1]), logId(targets[0]) + 1);
}

TEST_F(GameLogUpload, AFailedAnswerKeepsTheRecordsNotYetSent) {
  // The answer must equal "success" exactly: another case or a trailing line feed already counts
  // as a failure.
  for (const char* bad : {"Success", "success\n", "error"}) {
    // The first request is answered "success" and the second with the bad text. Record 1 therefore
    // leaves the spool, and the upload stops at record 2, which stays together with the untried
    // record 3.
    server_.Answer("/api/log.php", {"success", bad});
    GameLog::WriteLog({"&log_type=operate&type=1", "&log_type=operate&type=2", "&log_type=operate&type=3"}, T::OPERATE);
    GameLog::SendDataToServer(T::OPERATE);
    Settle(T::OPERATE);
    EXPECT_EQ(GameLog::ReadLog(T::OPERATE),
              (std::vector<std::string>{"&log_type=operate&type=2", "&log_type=operate&type=3"}))
        << "answer '" << bad << "'";
  }
  // No server at all: nothing is lost either.
  Settings::ApplyOverride("apiHost=http://127.0.0.1:1");
  GameLog::SendOperate(OperateNode::OPERATE::TOCHARGE);
  Settle(T::OPERATE);
  // Two records are left from the loop's last round, and the new one is appended behind them,
  // which makes three.
  ASSERT_EQ(GameLog::ReadLog(T::OPERATE).size(), 3u);
  // Records made by SendOperate get a rec_id, so only the text up to it can be compared.
  EXPECT_EQ(GameLog::ReadLog(T::OPERATE)[2].rfind("&log_type=operate&type=2&rec_id=", 0), 0u);
}

TEST_F(GameLogUpload, ARecordQueuedDuringAnUploadFollowsIt) {
  GameLog::SendOperate(OperateNode::OPERATE::TOSHOP);
  // No frame has run since the call: sending starts at once, which is what makes the next record
  // arrive during an upload.
  ASSERT_TRUE(EventTracking::IsSending(T::OPERATE));
  GameLog::SendOperate(OperateNode::OPERATE::TOCHARGE);
  EXPECT_EQ(GameLog::Queued(T::OPERATE).size(), 1u) << "waits in memory while the upload runs";
  Settle(T::OPERATE);
  // The waiting record goes out without a further call from the test, after the one it waited for.
  EXPECT_EQ(Records(), (std::vector<std::string>{"&log_type=operate&type=1", "&log_type=operate&type=2"}));
  EXPECT_TRUE(GameLog::ReadLog(T::OPERATE).empty());
}

TEST_F(GameLogUpload, OfflineRecordsStaySpooledAndOnlyTheLastHundredAreSent) {
  // Takes back the host set in SetUp, so the records below can only be spooled.
  Settings::ApplyOverride("apiHost=");
  // 130 records are appended here and SendAd adds one more, 131 in all. ReadLog returns the last
  // 100, so the first it gives is number 131 - 100 = 31, counted from 0.
  for (int i = 0; i < 130; ++i) GameLog::AppendLog("&log_type=ad&type=1&level=" + std::to_string(i), T::AD);
  GameLog::SendAd(AdNode::ADWELFARE::COIN, 3);
  Frames(2);
  EXPECT_TRUE(server_.Targets().empty());
  // Read from the file itself, because ReadLog cuts the list. Level 0 at its start shows that the
  // older records are still on disk.
  std::ifstream spool(GameLog::GetPath(T::AD));
  std::string text((std::istreambuf_iterator<char>(spool)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("\n&log_type=ad&type=1&level=0\n", 0), 0u) << "records follow line feeds";
  auto kept = GameLog::ReadLog(T::AD);
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept[0], "&log_type=ad&type=1&level=31");

  Settings::ApplyOverride("apiHost=" + server_.Url());
  tracker_->OnApplicationFocus(false);  // losing focus sends what is spooled
  Settle(T::AD);
  EXPECT_EQ(server_.Targets().size(), 100u);
  // The whole spool is emptied, including the 31 oldest records that were not among the 100 sent.
  EXPECT_TRUE(GameLog::ReadLog(T::AD).empty());
}

// Sets up no server, so these tests read the records from the spools.
class GameLogAttempt : public test::GameWorld {};

TEST_F(GameLogAttempt, AnEntryThenAWinAreTwoRecordsAndASecondCloseIsIgnored) {
  auto config = MakeConfig({2});
  config->startLogoLevel = -1;
  GameObject::Create("EventTracking")->AddComponent<EventTracking>();  // counts the frames
  GameController* c = MakeController(config);
  Enter(c, 0, 1);
  Seconds(1);
  // The first line falls one second into the attempt and gives first_time=1. With the second one
  // the record has line_count 2 and sum_length 2.5 + 1.0 = 3.5.
  GameLog::SetLineData(2.5f);
  Seconds(1);
  GameLog::SetLineData(1.0f);
  GameLog::ClickHintBtn();
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::WIN);
  // The attempt was closed by the win. If this call still wrote a record, the last two would be
  // WIN and RETRY, and the checks on them below would fail.
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::RETRY);
  auto records = GameLog::ReadLog(T::STAGE);
  // Only the last two records matter; earlier ones from the start are allowed.
  ASSERT_GE(records.size(), 2u);
  const std::string& enter = records[records.size() - 2];
  const std::string& win = records.back();
  EXPECT_NE(enter.find("&level=1&line_count=0&sum_length=0&first_time=0&const_time=0&is_win=False&log=ENTER"),
            std::string::npos)
      << enter;
  EXPECT_NE(enter.find("&fps=0&"), std::string::npos) << enter;
  // The text ends at first_time=1 on purpose: a fraction added by the frame steps still matches.
  EXPECT_NE(win.find("&level=1&line_count=2&sum_length=3.5&first_time=1"), std::string::npos) << win;
  EXPECT_NE(win.find("&is_win=True&log=WIN"), std::string::npos) << win;
  EXPECT_NE(win.find("&click_hint=True&hint_create=False"), std::string::npos) << win;
  size_t fps = win.find("&fps=") + 5;
  // stoi stops at the first character that is not a digit, so the fields after fps need no
  // cutting. Two frames of tolerance allow for where the attempt began and ended.
  EXPECT_NEAR(std::stoi(win.substr(fps)), 60, 2) << win;
}

TEST_F(GameLogAttempt, TestSceneModeRecordsNoStageButStillLogins) {
  auto config = MakeConfig({1});
  GameController* c = MakeController(config, /*testscene=*/true);
  GameLog::BuildData(0);
  GameLog::SetStageData(Time::time(), StageNode::FinishLog::WIN);
  GameLog::SendLogin(LoginNode::LOGIN_TYPE::NORMAL);
  // The reason given is what the record's gaintype shows: SHOP appears as 2 in the text checked
  // below.
  DataMgr::AddCoin(5, ItemNode::GAIN_TYPE::SHOP);  // the data store's records come through too
  EXPECT_TRUE(GameLog::ReadLog(T::STAGE).empty());
  EXPECT_EQ(GameLog::ReadLog(T::LOGIN).size(), 1u);
  ASSERT_EQ(GameLog::ReadLog(T::ITEM).size(), 1u);
  EXPECT_EQ(GameLog::ReadLog(T::ITEM)[0].rfind("&log_type=item&itemtype=1&changetype=1&gaintype=2&", 0), 0u);
  (void)c;
}

TEST_F(GameLogAttempt, BasketballTotalsAreRecordedOnceAndReset) {
  GameObject::Create("EventTracking")->AddComponent<EventTracking>();
  // The totals must be stored before the first frame, since the first check happens in it.
  PlayerPrefs::SetInt(PrefKeys::ballScoreKey, 120);
  PlayerPrefs::SetFloat(PrefKeys::ballTimeKey, 95.7f);
  Frames(1);  // the first check is in the first frame
  // Long enough for further checks to find the score. Had it not been reset, they would write more
  // records than the one expected.
  Seconds(31);
  auto records = GameLog::ReadLog(T::BALLMISSION);
  ASSERT_EQ(records.size(), 1u);
  // The time is cut to whole seconds, not rounded: 95.7 becomes 95.
  EXPECT_EQ(records[0].rfind("&log_type=ballmission&score=120&const_time=95&rec_id=", 0), 0u) << records[0];
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::ballScoreKey, -1), 0);
}

}  // namespace
}  // namespace ib
