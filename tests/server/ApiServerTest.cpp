// The reference web API over real HTTP on 127.0.0.1, over a fresh SQLite file.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HttpServer.h"
#include "common/TempDir.h"
#include "common/TestDatabase.h"

namespace {

using ibserver::Store;

// Runs each test once per database backend, named by the parameter. The parts are built in a
// chain, store, API, HTTP server and client, each from the one before. Members are destroyed in
// reverse order of declaration, so the client and server go first and the temporary folder with
// the database goes last; keep that order when adding members.
class ApiServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    std::string db = ib::test::FreshDatabase(GetParam(), tmp_.path(), error);
    // A fatal failure here leaves SetUp and skips the test body, so the tests can use the pointers
    // without checking them.
    ASSERT_FALSE(db.empty()) << error;
    store_ = ibserver::OpenStore(db, error);
    ASSERT_TRUE(store_) << error;
    api_ = std::make_unique<ibserver::Api>(*store_);
    http_ = std::make_unique<ibserver::HttpServer>(*api_);
    ASSERT_TRUE(http_->Start({}, error)) << error;
    // The port is read from the running server, so the client can be made only after Start.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", http_->port());
    // The queries are already percent-encoded. Encoding them again would turn %2B into %252B, and
    // the deliberately malformed escapes would not reach the server as written.
    client_->set_url_encode(false);
  }

  // Status and body of a GET of `pathAndQuery` (sent as it stands).
  std::pair<int, std::string> Get(const std::string& pathAndQuery) {
    auto res = client_->Get(pathAndQuery.c_str());
    // Status 0 matches no expected status, so a lost connection shows up as an ordinary failed
    // comparison.
    if (!res) return {0, "no answer"};
    return {res->status, res->body};
  }

  // Total number of rows in the four record lists, read straight from the store rather than over
  // HTTP. The chain stops at the first list that cannot be read, and the message then tells why.
  size_t Stored() {
    std::vector<ibserver::LogRecord> logs;
    std::vector<ibserver::UserRow> users;
    std::vector<ibserver::NicknameRow> names;
    std::vector<ibserver::ProgressRow> progress;
    std::string e;
    EXPECT_TRUE(store_->Logs(logs, e) && store_->Users(users, e) && store_->Nicknames(names, e) &&
                store_->Progress(progress, e))
        << e;
    return logs.size() + users.size() + names.size() + progress.size();
  }

  ib::test::TempDir tmp_{"ib-server"};
  std::unique_ptr<Store> store_;
  std::unique_ptr<ibserver::Api> api_;
  std::unique_ptr<ibserver::HttpServer> http_;
  std::unique_ptr<httplib::Client> client_;
};

// Fields shared by the log requests. It ends without a separator, so every piece added to it must
// start with one. The plus sign of the time zone is written %2B because a bare plus in a query
// reads as a space.
const std::string kHead =
    "/api/log.php?device_id=0123abcd&ver=0.1.0&log_id=7&client_ab=0&timezonehours=%2B5&timezoneminutes=%2B30";
// A complete set of stage fields. The finish reason case cuts this string at log=WIN and at
// create_time, so these two must stay next to each other and in this order.
const std::string kStage =
    "&log_type=stage&level=3&line_count=2&sum_length=4.5&first_time=1.25&const_time=9.5&is_win=True&log=WIN"
    "&create_time=2026-12-24%2010:11:12&star_count=3&item_state=1/1&fps=59&click_hint=False&hint_create=False";
const std::string kRank = "/api/rankinfo.php?operate_type=";

TEST_P(ApiServerTest, BadRequestsAreRefusedAndNothingIsStored) {
  // Some cases depend on a small detail. 99999999999 does not fit in 32 bits, where the largest
  // value is 2147483647. Booleans must be spelled True or False, so "true" is refused. %C3 opens a
  // two-byte sequence that %28 cannot finish, and %C0%AF is a slash in a longer form than UTF-8
  // permits. Nicknames of 33 characters and device ids of 65 must already be too long.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"no log type", kHead + "&level=3"},
      {"unknown log type", kHead + "&log_type=cheat"},
      {"missing field", kHead + "&log_type=ad&type=2"},
      {"unknown field", kHead + "&log_type=operate&type=1&extra=1"},
      {"repeated field", kHead + "&log_type=operate&type=1&type=2"},
      {"no device",
       "/api/log.php?ver=0.1.0&log_id=7&client_ab=0&timezonehours=0&timezoneminutes=0&log_type=operate"
       "&type=1"},
      {"device id with SQL", kHead + "&log_type=operate&type=1&device_id=x%27%3B%20DROP%20TABLE%20logs%3B--"},
      {"int with SQL", kHead + "&log_type=ad&type=2&level=1%20OR%201=1"},
      {"enum out of range", kHead + "&log_type=operate&type=9"},
      {"int overflow", kHead + "&log_type=ad&type=2&level=99999999999"},
      {"float not finite", kHead + "&log_type=setting&op1=0&op2=1&offset_x=nan&offset_y=0"},
      {"bool spelled otherwise", kHead + "&log_type=icemission&level=1&touch_count=2&const_time=3&is_win=true"
                                         "&click_hint=False"},
      {"unknown finish reason", kHead + kStage.substr(0, kStage.find("&log=WIN")) + "&log=WIN%27--" +
                                    kStage.substr(kStage.find("&create_time"))},
      {"bad date", kHead + "&log_type=login&type=0&device_model=x&os=ANDROID&dt=2026-13-01%2000:00:00"
                           "&language=English&online_time=0"},
      {"broken UTF-8", kHead + "&log_type=login&type=0&device_model=%C3%28&os=ANDROID&dt=2026-12-01%2000:00:00"
                               "&language=English&online_time=0"},
      {"overlong UTF-8", kRank + "SetUserInfo&device_id=d1&nickname=%C0%AF&head_id=0"},
      {"control character", kRank + "SetUserInfo&device_id=d1&nickname=a%0Ab&head_id=0"},
      {"oversized nickname", kRank + "SetUserInfo&device_id=d1&nickname=" + std::string(33, 'n') + "&head_id=0"},
      {"empty nickname", kRank + "SetUserInfo&device_id=d1&nickname=&head_id=0"},
      {"oversized device id", kRank + "SetRankInfo&device_id=" + std::string(65, 'd') + "&max_level=1&score=1"},
      {"negative score", kRank + "SetRankInfo&device_id=d1&max_level=1&score=-5"},
      {"unknown operate type", kRank + "DropRanks&device_id=d1"},
      {"no operate type", "/api/rankinfo.php?device_id=d1"},
      {"nickname record without time zone", "/api/nickname.php?device_id=d1&nickname=Ann&head_id=1"},
      {"A/B request without device", "/api/testab.php"},
      {"malformed escape", kHead + "&log_type=operate&type=%1"},
      {"piece without value", kHead + "&log_type=operate&type=1&junk"},
  };
  for (const auto& [name, query] : bad) {
    auto [status, body] = Get(query);
    EXPECT_EQ(status, 400) << name << ": " << body;
  }
  // Two answers are accepted: 414 is the HTTP status for an overlong address, and 400 fits as well
  // because pad is an unknown field.
  auto [longStatus, longBody] = Get(kHead + "&log_type=operate&type=1&pad=" + std::string(5000, 'x'));
  EXPECT_TRUE(longStatus == 400 || longStatus == 414) << "an oversized request line: " << longStatus;
  // Counted before the valid request below, which may add a row of its own.
  EXPECT_EQ(Stored(), 0u);
  // This request uses the same shared fields as the refused ones, which shows that the shared part
  // was not what caused their 400.
  auto [status, body] = Get(kHead + "&log_type=operate&type=1");
  EXPECT_EQ(status, 200) << "the server is still up";
  EXPECT_EQ(body, "success");
}

TEST_P(ApiServerTest, LogRecordsAreStoredOncePerRecordId) {
  // Three requests must leave two rows. The first two share a rec_id and so the key
  // "rec:00112233aabbccdd", although their log ids are 7 and 8. The third has no rec_id and is
  // keyed by its log id as "log:7"; the prefix keeps it apart from the first request, which also
  // carried log id 7.
  EXPECT_EQ(Get(kHead + kStage + "&rec_id=00112233aabbccdd").second, "success");
  // The same record sent again after a lost answer, under a new log id.
  std::string again = kHead + kStage + "&rec_id=00112233aabbccdd";
  // 8 is the length of "log_id=7".
  again.replace(again.find("log_id=7"), 8, "log_id=8");
  EXPECT_EQ(Get(again).second, "success");
  EXPECT_EQ(Get(kHead + "&log_type=ad&type=2&level=-1").second, "success");

  std::vector<ibserver::LogRecord> logs;
  std::string e;
  ASSERT_TRUE(store_->Logs(logs, e)) << e;
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].logType, "stage");
  EXPECT_EQ(logs[0].recordKey, "rec:00112233aabbccdd");
  EXPECT_EQ(logs[0].tzHours, 5);
  EXPECT_EQ(logs[0].tzMinutes, 30);
  // The stored fields are decoded, with %20 now a space, and keep the order of the request.
  EXPECT_NE(logs[0].fields.find("log=WIN&create_time=2026-12-24 10:11:12"), std::string::npos) << logs[0].fields;
  // The shared fields and the log type are left out of this text.
  EXPECT_EQ(logs[1].fields, "type=2&level=-1");
  EXPECT_EQ(logs[1].recordKey, "log:7");
}

TEST_P(ApiServerTest, RankListsComeFromStoredProgress) {
  // Three players; "b" has the most levels, "c" the best score; "d" has no progress.
  for (auto [dev, name, head] : {std::tuple{"a", "Ann", 1}, {"b", "O%27Brien%3B%20--", 2}, {"c", "%E7%8E%8B", 3}})
    ASSERT_EQ(
        Get(kRank + "SetUserInfo&device_id=" + dev + "&nickname=" + name + "&head_id=" + std::to_string(head)).second,
        "success");
  // Player "a" reports twice, the worse result last. If the latest report simply replaced the
  // earlier one, the checks below would find 4 and 100 instead of 5 and 900.
  for (auto [dev, level, score] : {std::tuple{"a", 5, 900}, {"b", 12, 3450}, {"c", 9, 5000}, {"a", 4, 100}})
    ASSERT_EQ(Get(kRank + "SetRankInfo&device_id=" + std::string(dev) + "&max_level=" + std::to_string(level) +
                  "&score=" + std::to_string(score))
                  .second,
              "success");

  // The answer nests JSON inside JSON strings: each rank list is a string that needs a second
  // parse, and the userInfo of an entry needs a third.
  auto rankOf = [&](const std::string& dev) {
    auto [status, body] = Get(kRank + "GetRankInfo&device_id=" + dev);
    EXPECT_EQ(status, 200);
    return nlohmann::json::parse(body);
  };
  auto j = rankOf("a");
  auto level = nlohmann::json::parse(j["levelRank"].get<std::string>());
  auto score = nlohmann::json::parse(j["scoreRank"].get<std::string>());
  // Only players with progress are listed, so "d" is not. By level the order is 12, 9, 5 and by
  // score 5000, 3450, 900.
  ASSERT_EQ(level.size(), 3u);
  EXPECT_EQ(level[0]["rank"], 1);
  // In the level list the field called score carries the level.
  EXPECT_EQ(level[0]["score"], 12);
  auto user = nlohmann::json::parse(level[0]["userInfo"].get<std::string>());
  EXPECT_EQ(user["nickName"], "O'Brien; --") << "stored as text, never as SQL";
  EXPECT_EQ(user["headId"], 2);
  EXPECT_EQ(nlohmann::json::parse(score[0]["userInfo"].get<std::string>())["nickName"], "\xE7\x8E\x8B");
  EXPECT_EQ(score[0]["score"], 5000);
  // "a" keeps its best values: level 5 (third), score 900 (third).
  auto selfLevel = nlohmann::json::parse(j["selflevelRank"].get<std::string>());
  auto selfScore = nlohmann::json::parse(j["selfscoreRank"].get<std::string>());
  EXPECT_EQ(selfLevel["rank"], 3);
  EXPECT_EQ(selfLevel["score"], 5);
  EXPECT_EQ(selfScore["rank"], 3);
  EXPECT_EQ(selfScore["score"], 900);
  // A device with no progress still gets a normal answer, with rank 0 meaning unranked.
  EXPECT_EQ(nlohmann::json::parse(rankOf("d")["selflevelRank"].get<std::string>())["rank"], 0);
}

TEST_P(ApiServerTest, SwitchesUpdateAndAbGroupFollowTheAdminValues) {
  auto json = [&](const std::string& path) { return nlohmann::json::parse(Get(path).second); };
  // Nothing has been configured yet, so these are the built-in defaults.
  EXPECT_EQ(json("/api/functionswitch.php"), (nlohmann::json{{"shop", 1}, {"ad", 1}, {"ad_interval", 60}}));
  EXPECT_EQ(json("/api/updateInfo.php")["ver"], "0");
  EXPECT_EQ(Get("/api/testab.php?device_id=d1").second, "none");

  std::string e;
  // Values go straight into the store while the server is running, and the next request must
  // already show them.
  for (auto [k, v] : {std::pair{"switch.shop", "0"},
                      {"switch.ad_interval", "90"},
                      {"update.ver", "1.6"},
                      {"update.info", "New levels"},
                      {"ab.*", "1"},
                      {"ab.d1", "2"}})
    ASSERT_TRUE(store_->SetConfig(k, v, e)) << e;
  // The ad switch was not set and keeps its default of 1. The numbers are stored as text but
  // answered as JSON numbers.
  EXPECT_EQ(json("/api/functionswitch.php"), (nlohmann::json{{"shop", 0}, {"ad", 1}, {"ad_interval", 90}}));
  auto update = json("/api/updateInfo.php");
  EXPECT_EQ(update["ver"], "1.6");
  EXPECT_EQ(update["updateInfo"], "New levels");
  // A device's own entry comes before the "ab.*" one: d1 gets 2 from "ab.d1", while d2 has no
  // entry and falls back to 1.
  EXPECT_EQ(Get("/api/testab.php?device_id=d1").second, "TestABType:2");
  EXPECT_EQ(Get("/api/testab.php?device_id=d2").second, "TestABType:1");
  EXPECT_EQ(Get("/api/nope.php").first, 404);
}

// The backend name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ApiServerTest, ::testing::ValuesIn(ib::test::TestBackends()),
                         [](const auto& info) { return info.param; });

}  // namespace
