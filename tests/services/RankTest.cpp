// The rank client's requests and answers, against a scripted web API on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScriptedServer.h"
#include "common/GameWorld.h"
#include "data/PrefKeys.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "services/RankDateMgr.h"

namespace ib {
namespace {

class Rank : public test::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    Settings::ApplyOverride("apiHost=" + server_.Url());
    // Every expected request continues with this right after its prefix.
    dev_ = "device_id=" + AppInfo::DeviceId();
  }
  void TearDown() override {
    Settings::Reset();
    GameWorld::TearDown();
  }
  void Settle() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Http::InFlight() > 0 && std::chrono::steady_clock::now() < until);
    // One more frame after the last request has finished, for work its answer may have left to the
    // next update.
    Frames(1);
  }
  // Returns matching requests in the order the server got them, with the prefix cut off so only
  // the varying fields are compared.
  std::vector<std::string> Requests(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& t : server_.Targets())
      if (t.rfind(prefix, 0) == 0) out.push_back(t.substr(prefix.size()));
    return out;
  }
  void Win(GameController* c) {
    c->SetCurrStar(1);
    c->Win();
    Settle();
  }

  test::ScriptedServer server_;
  std::string dev_;
};

TEST_F(Rank, ProgressGoesUpAfterWinsOncePerIntervalAndOnlyWhenItGrew) {
  auto config = MakeConfig({3});
  config->startLogoLevel = -1;
  // Lets the very first win qualify for an upload, and the short interval can be passed with 61
  // frames.
  config->BeginSetRankInfoLevel = 1;
  config->UpdateRankInfoInterval = 1;
  GameController* c = MakeController(config);
  Settle();
  EXPECT_EQ(Requests("/api/rankinfo.php?operate_type=SetUserInfo&"),
            std::vector<std::string>{dev_ + "&nickname=Anonymity&head_id=0"});
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::anonymity, 0), 1) << "remembered once the server has it";
  Enter(c, 0, 0);
  // Uploads max_level=1 and score=100. Of the next two wins on this level one comes too early and
  // the other brings nothing new; only the win on the following level sends again, with 2 and 200.
  Win(c);
  Win(c);  // within the interval: nothing
  Frames(61);
  Win(c);  // past it, but no progress since the last upload
  Enter(c, 0, 1);
  Frames(61);
  Win(c);
  EXPECT_EQ(Requests("/api/rankinfo.php?operate_type=SetRankInfo&"),
            (std::vector<std::string>{dev_ + "&max_level=1&score=100", dev_ + "&max_level=2&score=200"}));
  EXPECT_EQ(Requests("/api/rankinfo.php?operate_type=GetRankInfo&").size(), 4u);  // start and three uploads
  EXPECT_EQ(c->RankDateMgr->GetLevelScore(0, 0), 100);                            // nothing drawn: the whole budget

  // A later run knows it is registered.
  GameObject::Create("again")->AddComponent<RankDateMgr>();
  Settle();
  // Still the single registration from the first part: the stored flag keeps the second client
  // from sending another.
  EXPECT_EQ(Requests("/api/rankinfo.php?operate_type=SetUserInfo&").size(), 1u);
}

TEST_F(Rank, NoUploadBelowTheRankLevel) {
  auto config = MakeConfig({3});
  config->startLogoLevel = -1;
  // One win reaches level 1 only, short of the 3 required here.
  config->BeginSetRankInfoLevel = 3;
  GameController* c = MakeController(config);
  Enter(c, 0, 0);
  Win(c);
  EXPECT_TRUE(Requests("/api/rankinfo.php?operate_type=SetRankInfo&").empty());
}

TEST_F(Rank, ARenameSendsTheNicknameRecordAndTheRegistrationEncoded) {
  // Minus 3 h 30 min. Hours and minutes each carry the sign, as -3 and -30, and a minus needs no
  // encoding.
  GameClock::SetUtcOffsetSeconds(-(3 * 3600 + 1800));
  // Marks the player as registered before the client starts; otherwise its own Anonymity
  // registration would stand before the one checked below.
  PlayerPrefs::SetInt(PrefKeys::anonymity, 1);
  auto* r = GameObject::Create("rank")->AddComponent<RankDateMgr>();
  r->OnChangeUserInfo("Zoë & 王+1", 3);
  Settle();
  GameClock::SetUtcOffsetSeconds(std::nullopt);
  // Encoded byte by byte from UTF-8: ë becomes two escapes and 王 three. The & must be escaped or
  // it would end the nickname field, and a space becomes %20, not +.
  const std::string user = dev_ + "&nickname=Zo%C3%AB%20%26%20%E7%8E%8B%2B1&head_id=3";
  EXPECT_EQ(Requests("/api/nickname.php?"), std::vector<std::string>{user + "&timezonehours=-3&timezoneminutes=-30"});
  EXPECT_EQ(Requests("/api/rankinfo.php?operate_type=SetUserInfo&"), std::vector<std::string>{user});
}

TEST_F(Rank, RankAnswersReplaceTheListsAndOthersLeaveThem) {
  auto* r = GameObject::Create("rank")->AddComponent<RankDateMgr>();
  // JSON nested in strings: scoreRank is text holding a list, and each row's userInfo is text
  // holding an object, hence the growing backslashes. Blank texts stand for no data and leave an
  // empty list or a rank of 0.
  const std::string answer =
      R"({"scoreRank":"[{\"rank\":1,\"score\":5000,\"userInfo\":\"{\\\"headId\\\":3,\\\"nickName\\\":\\\"Ann\\\"}\"}]",)"
      R"("levelRank":"","selfscoreRank":"{\"rank\":7,\"score\":900,\"userInfo\":\"\"}","selflevelRank":""})";
  ASSERT_TRUE(r->OnRankAnswer(answer));
  ASSERT_EQ(r->GetScoreRankInfos().size(), 1u);
  EXPECT_EQ(r->GetScoreRankInfos()[0].userInfoTrue.nickName, "Ann");
  EXPECT_EQ(r->GetScoreRankInfos()[0].userInfoTrue.headId, 3);
  EXPECT_EQ(r->GetScoreRankInfos()[0].score, 5000);
  EXPECT_TRUE(r->GetLevelRankInfos().empty());
  EXPECT_EQ(r->GetSelfScoreRankInfo().rank, 7);
  EXPECT_EQ(r->GetSelfScoreRankInfo().userInfoTrue.headId, 1) << "own rows show local data";
  EXPECT_EQ(r->GetSelfLevelRankInfo().rank, 0);
  // Plain text, JSON without the other rank fields and broken JSON are all refused, and a refusal
  // must not touch the lists filled before.
  for (const char* other : {"busy", R"({"levelRank":"[]"})", "{scoreRank"}) EXPECT_FALSE(r->OnRankAnswer(other));
  EXPECT_EQ(r->GetScoreRankInfos().size(), 1u);
}

}  // namespace
}  // namespace ib
