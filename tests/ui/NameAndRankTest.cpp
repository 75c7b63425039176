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
#include "ui/UIRankItem.h"
#include "ui/UIRankView.h"

namespace ib::test {
namespace {

// Runs the rank list and the nickname screen against a scripted local server and checks both what
// they show and what they send. SetUp() points the API host at the server before a test starts the
// game, and StartWithAvatars() then adds the avatars and the name limit. Requests travel in real
// time while the game advances by frames, so Settle() has to follow an action before its requests
// or answers are checked. Answer() builds the rank replies, and Renames() reduces the server's log
// to the name and avatar changes.
class NameAndRank : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Settings::ApplyOverride("apiHost=" + server.Url());
    // A list of one name makes the random first name predictable: it can only be Pip.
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
      // One picture fills all three sprite slots, so the three avatars differ from each other but
      // not between the places that show them.
      h.HeadSprite.path = h.UserImages.path = h.RankHeadSprite.path = std::string("ui/icons/") + s;
      info.HeadSprites.push_back(h);
    }
    Settle();
  }
  // Runs frames until no request is in flight. The loop body runs at least once, so work started
  // just before gets a frame to be sent, and the last frame lets the screens react to the answers.
  // The limit is 5 seconds of wall clock, not game time; when it passes, the function simply
  // returns and leaves it to the caller's checks to fail.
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
          // Character 5 is the first after "/api/", n for the nickname call and r for the rank
          // call. With device D,
          // "/api/nickname.php?device_id=D&nickname=Pip&head_id=1&timezone=..." becomes "N
          // nickname=Pip&head_id=1"; the time zone is cut off because it depends on the machine.
          out.push_back(std::string(p[5] == 'n' ? "N " : "R ") + q.substr(0, q.find("&timezone")));
        }
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  ScriptedServer server;
};

// JSON text as a JSON string's content.
std::string Quoted(const std::string& json) {
  std::string out;
  for (char ch : json) {
    // Quotes and backslashes both need escaping because text is quoted more than once: a quote
    // becomes \" in the first pass and \\\" in the second.
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}
// userInfo is itself JSON text inside a string, so it is quoted here and again when Answer()
// quotes the whole entry. The reader has to parse the reply, then the list, then userInfo.
std::string Entry(int rank, int score, const std::string& name) {
  return "{\"rank\":" + std::to_string(rank) + ",\"score\":" + std::to_string(score) + ",\"userInfo\":\"" +
         Quoted("{\"headId\":1,\"nickName\":\"" + name + "\"}") + "\"}";
}
// A rank answer with `levels` and `scores` rows (rank i + 1 is player "P<i+1>") and the player at `selfLevel`.
std::string Answer(int levels, int scores, int selfLevel) {
  // For n = 2 this gives P1 with rank 1 and score 1000, then P2 with rank 2 and score 999; n = 0
  // gives an empty list.
  auto list = [](int n) {
    std::string a = "[";
    for (int i = 0; i < n; ++i) a += (i ? "," : "") + Entry(i + 1, 1000 - i, "P" + std::to_string(i + 1));
    return Quoted(a + "]");
  };
  // The player's own score rank is always 0, which the screen shows as a dash, while the level
  // rank is the caller's choice. Both own rows carry no name and a score of 0, so a name or result
  // on screen must come from local data.
  return "{\"scoreRank\":\"" + list(scores) + "\",\"levelRank\":\"" + list(levels) + "\",\"selfscoreRank\":\"" +
         Quoted(Entry(0, 0, "")) + "\",\"selflevelRank\":\"" + Quoted(Entry(selfLevel, 0, "")) + "\"}";
}

TEST_F(NameAndRank, TheRankListShowsBothTabsWithThePlayersOwnRows) {
  StartWithAvatars();
  config->EnterRankNO = 20;
  PlayerPrefs::SetString(PrefKeys::nickNmaeKey, "Momo");
  DataMgr::SetMaxLevel(0, 1);
  UITestDriver driver(*engine_);
  UIRankView* view = ui->rankView.get();
  ASSERT_NE(view, nullptr);
  auto rows = [&](const Ref<GameObject>& content) { return content->GetComponentsInChildren<UIRankItem>(); };
  // The answer is scripted before the request goes out, and the view is hidden and shown again so
  // that it fills its rows from the new data.
  auto reopen = [&](int levels, int scores, int selfLevel) {
    server.Answer("/api/rankinfo.php", {Answer(levels, scores, selfLevel)});
    c->RankDateMgr->OnGetRankInfos();
    Settle();
    view->Show(false);
    view->Show(true);
    Frames(2);
  };

  reopen(0, 0, 0);
  EXPECT_TRUE(driver.IsVisible("levelNoRank"));
  EXPECT_FALSE(driver.IsVisible("levelList"));
  EXPECT_EQ(driver.TextOf("levelSelf/row/rankText"), "——");
  EXPECT_EQ(driver.TextOf("levelSelf/row/nameText"), "Momo");
  ASSERT_TRUE(driver.Click("scoreTabBtn"));
  EXPECT_TRUE(driver.IsVisible("scoreNoRank"));
  ASSERT_TRUE(driver.Click("levelTabBtn"));

  reopen(30, 5, 7);
  EXPECT_FALSE(driver.IsVisible("levelNoRank"));
  EXPECT_TRUE(driver.IsVisible("levelList"));
  auto level = rows(view->levelContent);
  ASSERT_EQ(level.size(), 20u) << "the list stops at the configured length";
  struct Row {
    int at;
    bool medal;
    std::string rank;
    bool shaded;
  };
  // Covers two medal rows and two numbered ones, with shading on odd indices. Index 6 is the
  // seventh player: rank 7, name P7, score 1000 - 6 = 994.
  for (const Row& r :
       std::vector<Row>{{0, true, "", false}, {1, true, "", true}, {6, false, "7", false}, {7, false, "8", true}}) {
    UIRankItem* item = level[r.at];
    SCOPED_TRACE(r.at);
    EXPECT_EQ(item->rankImage->gameObject()->activeSelf(), r.medal);
    if (r.medal) {
      EXPECT_EQ(item->rankImage->sprite, item->topThreeSprites[r.at]);
    } else {
      EXPECT_EQ(item->rankText->text, r.rank);
    }
    EXPECT_EQ(item->bg->sprite == item->bgSprite, r.shaded);
    EXPECT_EQ(item->nameText->text, "P" + std::to_string(r.at + 1));
    EXPECT_EQ(item->resultText->text, std::to_string(1000 - r.at));
  }
  EXPECT_EQ(driver.TextOf("levelSelf/row/rankText"), "7");
  EXPECT_EQ(driver.TextOf("levelSelf/row/nameText"), "Momo");
  // The server sent 0 for this row, so the number has to be the locally stored level.
  EXPECT_EQ(driver.TextOf("levelSelf/row/resultText"), std::to_string(DataMgr::GetMaxLevel()));
  EXPECT_FALSE(driver.IsVisible("scoreList")) << "only the selected tab shows";

  ASSERT_TRUE(driver.Click("scoreTabBtn"));
  EXPECT_TRUE(driver.IsVisible("scoreList"));
  EXPECT_FALSE(driver.IsVisible("levelList"));
  EXPECT_FALSE(driver.IsVisible("levelSelf/row"));
  EXPECT_EQ(rows(view->scoreContent).size(), 5u);
  EXPECT_EQ(driver.TextOf("scoreSelf/row/rankText"), "——");
  EXPECT_EQ(driver.TextOf("scoreSelf/row/resultText"), std::to_string(c->RankDateMgr->GetAllLevelScore()));

  // A shorter list drops the rows past it.
  ASSERT_TRUE(driver.Click("levelTabBtn"));
  reopen(5, 5, 7);
  EXPECT_EQ(rows(view->levelContent).size(), 5u);
}

TEST_F(NameAndRank, TheNameScreenSavesAValidNameEncodedAndSendsAvatarChangesOnLeaving) {
  StartWithAvatars();
  UITestDriver driver(*engine_);
  UINameSetting* screen = ui->nameSettingView.get();
  ASSERT_NE(screen, nullptr);
  c->ShowNickName();
  Frames(2);
  EXPECT_EQ(driver.TextOf("UINameSetting/card/nameText"), "Pip") << "a first visit picks a name from the list";
  // Any of the three avatars may be picked on a first visit, so the index is read back and later
  // expectations are built from it.
  const int head = PlayerPrefs::GetInt(PrefKeys::iconKey, -1);
  ASSERT_GE(head, 0);
  ASSERT_LT(head, 3);
  EXPECT_TRUE(driver.IsVisible("picker/content/icon2"));

  ASSERT_TRUE(driver.Click("UINameSetting/card/editNameBtn"));
  EXPECT_EQ(driver.TextOf("editPanel/panel/inputField"), "Pip");
  // Both ends of the range of 1 to 6: no characters at all, and 13.
  for (const char* bad : {"", "Zoë 猫 toolong"}) {
    SCOPED_TRACE(bad);
    screen->inputField->SetText(bad);
    ASSERT_TRUE(driver.Click("editPanel/panel/okBtn"));
    EXPECT_TRUE(driver.IsVisible("editPanel/panel/errorText"));
    EXPECT_EQ(driver.TextOf("editPanel/panel/errorText"),
              "Type a name of 1 to " + std::to_string(config->UserInfoConfig.UserNameLength) + " characters")
        << "the text fits an empty name as well as a long one";
    EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::nickNmaeKey), "Pip");
    // 160 frames at 60 a second are about 2.67 seconds, just past the 2.5 the error stays.
    Frames(160);
    EXPECT_FALSE(driver.IsVisible("editPanel/panel/errorText")) << "the error goes after 2.5 s";
  }

  // Five characters but eight bytes in UTF-8 (ë takes two, 猫 three), so it is accepted only if the
  // limit of 6 counts characters.
  screen->inputField->SetText("Zoë 猫");
  ASSERT_TRUE(driver.Click("editPanel/panel/okBtn"));
  Settle();
  EXPECT_FALSE(driver.IsVisible("UINameSetting/editPanel"));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::nickNmaeKey), "Zoë 猫");
  // Percent-encoding works on the UTF-8 bytes: ë is C3 AB, the space 20 and 猫 E7 8C AB.
  const std::string name = "nickname=Zo%C3%AB%20%E7%8C%AB&head_id=" + std::to_string(head);
  EXPECT_EQ(Renames(), (std::vector<std::string>{"N " + name, "R " + name}));

  // Only the avatar changes: the pair goes once, when the screen is left.
  const int other = (head + 1) % 3;
  ASSERT_TRUE(driver.Click("picker/content/icon" + std::to_string(other) + "/frame"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::iconKey, -1), other);
  EXPECT_TRUE(driver.IsVisible("picker/content/icon" + std::to_string(other) + "/selected"));
  EXPECT_FALSE(driver.IsVisible("picker/content/icon" + std::to_string(head) + "/selected"));
  Settle();
  // Still the two from the rename: choosing an avatar stores it locally but sends nothing yet.
  EXPECT_EQ(Renames().size(), 2u);
  ASSERT_TRUE(driver.Click("UINameSetting/returnBtn"));
  Settle();
  EXPECT_FALSE(screen->gameObject()->activeSelf());
  const std::string moved = "nickname=Zo%C3%AB%20%E7%8C%AB&head_id=" + std::to_string(other);
  std::vector<std::string> both{"N " + name, "N " + moved, "R " + name, "R " + moved};
  // Sorted to match Renames(), since the new avatar can have the lower index: from 2 to 0,
  // head_id=0 comes before head_id=2.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(Renames(), both);
}

}  // namespace
}  // namespace ib::test
