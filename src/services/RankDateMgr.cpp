/*
 * Exchanges the player's identity and progress with the rank service and keeps the fetched ranks
 * for display. Awake registers a player without a name, OnSetRankInfo uploads the total of the
 * best level scores held in preferences, and OnGetRankInfos fetches lists that OnRankAnswer
 * unpacks into the public fields. The uploads share Send, where the plain answer "success" marks
 * acceptance. With no API host set, no request leaves, while level scores are still stored
 * locally.
 */
#include "services/RankDateMgr.h"

#include <algorithm>
#include <cctype>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "platform/AppInfo.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"
#include "services/EventTracking.h"

namespace ib {

namespace {

std::string Device() { return "device_id=" + AppInfo::DeviceId(); }

// One entry from its JSON text; nullopt when it is no entry.
std::optional<RankInfo> ParseEntry(const Json& j) {
  // A whole-number rank is what makes an entry; score and userInfo are optional and keep their
  // defaults when absent or of another type.
  if (!j.is_object()) return std::nullopt;
  RankInfo r;
  auto it = j.find("rank");
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  r.rank = it->get<int>();
  if (auto s = j.find("score"); s != j.end() && s->is_number_integer()) r.score = s->get<int>();
  if (auto u = j.find("userInfo"); u != j.end() && u->is_string()) r.userInfo = u->get<std::string>();
  return r;
}

RankInfo::RankUserInfo ParseUser(const std::string& text) {
  RankInfo::RankUserInfo u;
  // With exceptions off, bad text parses to a discarded value, which is no object, so the user
  // keeps head 0 and an empty name.
  Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) return u;
  if (auto h = j.find("headId"); h != j.end() && h->is_number_integer()) u.headId = h->get<int>();
  if (auto n = j.find("nickName"); n != j.end() && n->is_string()) u.nickName = n->get<std::string>();
  return u;
}

// A member holding JSON text; missing or empty: an empty value.
Json Inner(const Json& outer, const char* key) {
  auto it = outer.find(key);
  if (it == outer.end() || !it->is_string() || it->get<std::string>().empty()) return Json();
  return Json::parse(it->get<std::string>(), nullptr, false);
}

}  // namespace

// Works byte by byte: a blank becomes "%20", and "é", the UTF-8 bytes C3 A9, becomes "%C3%A9". The
// unsigned type keeps bytes above 127 valid for isalnum and as table indexes.
std::string RankDateMgr::EncodeQueryValue(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string RankDateMgr::GetChangeRankNameUrl() const {
  return Settings::ApiHost() + "/api/rankinfo.php?operate_type=SetUserInfo&";
}
std::string RankDateMgr::GetChangeNameUrl() const { return Settings::ApiHost() + "/api/nickname.php?"; }
std::string RankDateMgr::GetChangeRankInfoUrl() const {
  return Settings::ApiHost() + "/api/rankinfo.php?operate_type=SetRankInfo&";
}
std::string RankDateMgr::GetGetRankInfoUrl() const {
  return Settings::ApiHost() + "/api/rankinfo.php?operate_type=GetRankInfo&";
}

// Chapter 1, level 12 gives "levelScoreKey_1_12"; the separator keeps it apart from chapter 11,
// level 2. Another format would lose sight of scores already stored.
std::string RankDateMgr::GetLevelScoreKey(int chapIndex, int levelIndex) const {
  return _levelScoreKey + "_" + std::to_string(chapIndex) + "_" + std::to_string(levelIndex);
}

void RankDateMgr::Awake() {
  ScoreRankInfos.clear();
  LevelRankInfos.clear();
  SelfScoreRankInfo = SelfLevelRankInfo = RankInfo();
  if (PlayerPrefs::HasKey(PrefKeys::nickNmaeKey) || PlayerPrefs::HasKey(anonymitykey)) return;
  if (Settings::ApiHost().empty()) return;  // offline: registered on a later, online start
  // Remembered only once the server has it, so that a failed attempt is made again next start.
  Send(GetChangeRankNameUrl() + Device() + "&nickname=Anonymity&head_id=0",
       [] { PlayerPrefs::SetInt(anonymitykey, 1); });
}

void RankDateMgr::Send(const std::string& url, std::function<void()> onSuccess) {
  if (Settings::ApiHost().empty()) return;
  Http::Get(url, [onSuccess = std::move(onSuccess)](const HttpResult& r) {
    Log::Info("RequestReturn: ", r.ok ? r.body : r.error);
    if (r.ok && r.body == "success" && onSuccess) onSuccess();
  });
}

void RankDateMgr::OnGetRankInfos() {
  if (Settings::ApiHost().empty()) return;
  // The answer may arrive after this component is gone, so the callback tests the reference before
  // using it.
  Ref<RankDateMgr> self = this;
  Http::Get(GetGetRankInfoUrl() + Device(), [self](const HttpResult& r) {
    if (self && r.ok) self->OnRankAnswer(r.body);
  });
}

bool RankDateMgr::OnRankAnswer(const std::string& text) {
  if (text.find("scoreRank") == std::string::npos) return false;
  Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) {
    Log::Error("RankDateMgr: the rank answer is no JSON object");
    return false;
  }
  auto list = [&](const char* key) {
    std::vector<RankInfo> out;
    // The outer object holds each list as a string of JSON text, and userInfo within an entry is
    // JSON text again, hence the repeated parsing. Elements that are no entry are left out; a list
    // that is missing or malformed comes out empty.
    Json a = Inner(j, key);
    if (!a.is_array()) return out;
    for (const Json& e : a)
      if (auto r = ParseEntry(e)) {
        r->userInfoTrue = ParseUser(r->userInfo);
        out.push_back(*r);
      }
    return out;
  };
  // The own rows show local data; only the position is taken.
  auto self = [&](const char* key) {
    RankInfo r = ParseEntry(Inner(j, key)).value_or(RankInfo());
    r.userInfoTrue = {1, ""};
    return r;
  };
  ScoreRankInfos = list("scoreRank");
  LevelRankInfos = list("levelRank");
  SelfScoreRankInfo = self("selfscoreRank");
  SelfLevelRankInfo = self("selflevelRank");
  return true;
}

void RankDateMgr::OnSetRankInfo() {
  int score = GetAllLevelScore();
  // Level and score form one progress number: level 12 with 3,400 points gives 12,003,400. An
  // upload goes out only when it exceeds the last one, which is held in memory and starts at 0 for
  // a new component.
  int64_t combined = static_cast<int64_t>(score) + static_cast<int64_t>(DataMgr::GetMaxLevel()) * 1000000;
  if (_lastUpdateScore >= combined) return;
  Send(GetChangeRankInfoUrl() + Device() + "&max_level=" + std::to_string(DataMgr::GetMaxLevel()) +
       "&score=" + std::to_string(score));
  _lastUpdateScore = static_cast<int>(std::min<int64_t>(combined, INT32_MAX));
}

void RankDateMgr::OnChangeUserInfo(const std::string& nickName, int headIndex) {
  std::string user = Device() + "&nickname=" + EncodeQueryValue(nickName) + "&head_id=" + std::to_string(headIndex);
  // "%2B": a bare "+" would arrive as a blank.
  auto zone = [](int v) {
    std::string s = EventTracking::SignedText(v);
    return s[0] == '+' ? "%2B" + s.substr(1) : s;
  };
  Send(GetChangeNameUrl() + user + "&timezonehours=" + zone(Utility::GetTimeZoneHour()) +
       "&timezoneminutes=" + zone(Utility::GetTimeZoneMinute()));
  Send(GetChangeRankNameUrl() + user);
}

void RankDateMgr::SetLevelScore(int chapIndex, int levelIndex, int score) {
  std::string key = GetLevelScoreKey(chapIndex, levelIndex);
  // Keeps the best result: an equal or lower score, or a first score of 0, writes nothing.
  if (score > PlayerPrefs::GetInt(key, 0)) PlayerPrefs::SetInt(key, score);
}

int RankDateMgr::GetLevelScore(int chapIndex, int levelIndex) const {
  return PlayerPrefs::GetInt(GetLevelScoreKey(chapIndex, levelIndex), 0);
}

int RankDateMgr::GetAllLevelScore() const {
  int64_t sum = 0;
  const auto& chapters = GameConfigs::gameConfig().capters;
  for (size_t c = 0; c < chapters.size(); ++c)
    for (size_t l = 0; l < chapters[c].LevelPath.size(); ++l)
      if (chapters[c].LevelPath[l].find("story") == std::string::npos)
        sum += GetLevelScore(static_cast<int>(c), static_cast<int>(l));
  // Summed in 64 bits and capped, so a huge total can't wrap to a negative number.
  return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

}  // namespace ib
