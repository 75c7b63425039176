/*
 * Turns a raw query into an answer with a status and a body. ParseQuery splits and decodes the
 * query into parameters, and Handle picks a handler by path. Handlers that take parameters run
 * them through Check, which compares them with tables of Field, and only then convert values and
 * call the store. Refused input gives 400, a failed store call 500 and an unknown path 404.
 * Conversions after Check rely on its having passed, so a new parameter needs a table entry before
 * a handler can read it.
 */
#include "Api.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

namespace ibserver {

namespace {

enum class Kind { Int, Float, Bool, Choice, DateTime, Text, Id, Version, Hex };

struct Field {
  const char* key;
  Kind kind;
  // Hex takes the pair as its shortest and longest length, so 8 and 32 admit 8 to 32 digits. Kinds
  // other than Int, Text and Hex ignore both.
  int64_t lo = 0, hi = 0;                      // Int: range; Text: most characters
  std::vector<std::string_view> choices = {};  // Choice
  bool optional = false;
};

Field Int(const char* key, int64_t lo, int64_t hi) { return {key, Kind::Int, lo, hi}; }
Field Flt(const char* key) { return {key, Kind::Float}; }
Field Bool(const char* key) { return {key, Kind::Bool}; }
Field Text(const char* key, int64_t most) { return {key, Kind::Text, 0, most}; }

// The Int ranges in the tables stay within these 32-bit limits, which is what lets ToInt narrow a
// checked value to int without loss.
constexpr int64_t kIntMax = 2147483647, kIntMin = -2147483647 - 1;

const std::vector<Field>& CommonLogFields() {
  static const std::vector<Field> f = {
      {"device_id", Kind::Id},
      {"ver", Kind::Version},
      Int("log_id", 0, kIntMax),
      Int("client_ab", -1, 3),
      Int("timezonehours", -14, 14),
      Int("timezoneminutes", -59, 59),
      {"rec_id", Kind::Hex, 8, 32, {}, true},
  };
  return f;
}

// The record fields of each log type, in the order the game writes them.
const std::map<std::string, std::vector<Field>, std::less<>>& LogTypes() {
  static const std::vector<std::string_view> finish = {"STORY",    "WIN",        "FALLDOWN", "NOFLOWER",     "RETRY",
                                                       "BACKHOME", "FEELADJUST", "TOCHARGE", "DEATHTRIGGER", "ENTER"};
  // The order of a type's fields is also the order in which Log stores them. A key must not repeat
  // one of the common fields or log_type: Check looks fields up by key, and the later list would
  // replace the earlier rule.
  static const std::map<std::string, std::vector<Field>, std::less<>> t = {
      {"stage",
       {Int("level", 0, kIntMax),
        Int("line_count", 0, kIntMax),
        Flt("sum_length"),
        Flt("first_time"),
        Flt("const_time"),
        Bool("is_win"),
        {"log", Kind::Choice, 0, 0, finish},
        {"create_time", Kind::DateTime},
        Int("star_count", 0, 3),
        Text("item_state", 32),
        Int("fps", 0, kIntMax),
        Bool("click_hint"),
        Bool("hint_create")}},
      {"login",
       {Int("type", 0, 2),
        Text("device_model", 128),
        Text("os", 16),
        {"dt", Kind::DateTime},
        Text("language", 64),
        Flt("online_time")}},
      {"setting", {Int("op1", kIntMin, kIntMax), Int("op2", kIntMin, kIntMax), Flt("offset_x"), Flt("offset_y")}},
      {"ad", {Int("type", 0, 7), Int("level", -1, kIntMax)}},
      {"operate", {Int("type", 1, 3)}},
      {"push", {Int("watch_time", 0, 59), Int("level", -1, kIntMax)}},
      {"item",
       {Int("itemtype", 0, 3), Int("changetype", 0, 2), Int("gaintype", 0, 4), Int("consumetype", 0, 2),
        Int("coin", kIntMin, kIntMax), Int("idea", kIntMin, kIntMax), Int("categories", 0, 4),
        Int("categoriesindex", 0, kIntMax)}},
      {"ballmission", {Int("score", 0, kIntMax), Int("const_time", 0, kIntMax)}},
      {"icemission",
       {Int("level", 0, kIntMax), Int("touch_count", 0, kIntMax), Flt("const_time"), Bool("is_win"),
        Bool("click_hint")}},
  };
  return t;
}

// Reads an optional sign and one to ten decimal digits; out changes only on success. "-14" builds
// 1, then 14, and becomes -14, which the range -14 to 14 accepts. A lone sign or an empty string
// fails.
bool ParseInt(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits. Leading zeros
  // count towards the ten.
  if (s.size() == i || s.size() - i > 10) return false;
  int64_t v = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// The character list keeps out forms that strtof would accept, such as leading spaces, "nan",
// "inf" and hexadecimal. A string like "+" passes the list but converts nothing, so end stays on
// the sign and the value is refused.
bool ValidFloat(const std::string& s) {
  if (s.empty() || s.size() > 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
  // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  return *end == '\0' && std::isfinite(v) && errno != ERANGE;
}

// "yyyy-MM-dd HH:mm:ss" with plausible parts.
bool ValidDateTime(const std::string& s) {
  static const char* shape = "dddd-dd-dd dd:dd:dd";
  if (s.size() != 19) return false;
  for (size_t i = 0; i < 19; ++i)
    if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
  // The shape check has proved these positions to be digits, so stoi has a number to read and
  // cannot throw. It is also why the hour, minute and second need only an upper limit.
  auto num = [&](size_t at, size_t n) { return std::stoi(s.substr(at, n)); };
  return num(5, 2) >= 1 && num(5, 2) <= 12 && num(8, 2) >= 1 && num(8, 2) <= 31 && num(11, 2) <= 23 &&
         num(14, 2) <= 59 && num(17, 2) <= 60;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The two bytes C3 A9 give 1.
// The count means characters only for well-formed text, so ValidText has to run first.
size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool ValidField(const Field& f, const std::string& v) {
  int64_t n = 0;
  switch (f.kind) {
    case Kind::Int:
      return ParseInt(v, f.lo, f.hi, n);
    case Kind::Float:
      return ValidFloat(v);
    case Kind::Bool:
      return v == "True" || v == "False";
    case Kind::Choice:
      for (auto c : f.choices)
        if (v == c) return true;
      return false;
    case Kind::DateTime:
      return ValidDateTime(v);
    case Kind::Text:
      // A code point takes at most four bytes, so a limit of 32 characters allows 128 bytes. That
      // cheap test comes first and bounds the work of the two scans after it.
      return v.size() <= static_cast<size_t>(f.hi) * 4 && ValidText(v) && CodePoints(v) <= static_cast<size_t>(f.hi);
    case Kind::Id:
      if (v.empty() || v.size() > 64) return false;
      for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
          return false;
      return true;
    case Kind::Version:
      if (v.empty() || v.size() > 32) return false;
      for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
              c == '+'))
          return false;
      return true;
    case Kind::Hex:
      if (v.size() < static_cast<size_t>(f.lo) || v.size() > static_cast<size_t>(f.hi)) return false;
      for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
      return true;
  }
  return false;
}

using Values = std::map<std::string, std::string, std::less<>>;

// Every listed field present once (optional ones at most once) and valid; no other keys.
bool Check(const Params& p, std::initializer_list<const std::vector<Field>*> lists, Values& out, std::string& why) {
  // The map points into the callers' lists, which have to outlive this call; the tables used here
  // are static or at namespace scope.
  std::map<std::string_view, const Field*> known;
  for (auto* list : lists)
    for (const Field& f : *list) known[f.key] = &f;
  for (auto it = p.begin(); it != p.end(); ++it) {
    auto k = known.find(it->first);
    // The comma expression sets the reason and returns false. An unknown key is the sender's own
    // text, so it is cut to 32 bytes; the later messages only name keys from the tables.
    if (k == known.end()) return why = "unknown parameter '" + it->first.substr(0, 32) + "'", false;
    if (p.count(it->first) > 1) return why = "repeated parameter '" + it->first + "'", false;
    if (!ValidField(*k->second, it->second)) return why = "bad value of '" + it->first + "'", false;
    out[it->first] = it->second;
  }
  // Only accepted values reached out, so a required key that is not there was never sent.
  for (auto& [key, f] : known)
    if (!f->optional && !out.count(key)) return why = "missing parameter '" + std::string(key) + "'", false;
  return true;
}

// Needs a value that Check has accepted as Int: at() throws on an absent key, and strtol would
// quietly give 0 for text that is no number.
int ToInt(const Values& v, const char* key) { return static_cast<int>(std::strtol(v.at(key).c_str(), nullptr, 10)); }

// A value in the stored "k=v&..." text: the separators and "%" escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Escaping "%" as well keeps the text reversible: "a=b" becomes "a%3Db", while a literal "%3D"
    // becomes "%253D" and is not mistaken for it.
    if (c == '&' || c == '=' || c == '%') {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += hex[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

Answer Bad(const std::string& why) { return {400, "bad request: " + why + "\n"}; }
// The store's error text is left out of the answer.
Answer Failed() { return {500, "error\n"}; }
Answer Success() { return {200, "success"}; }
Answer Json(const nlohmann::json& j) { return {200, j.dump(), "application/json"}; }

const std::vector<Field> kUserFields = {{"device_id", Kind::Id}, Text("nickname", 32), Int("head_id", 0, 999)};
const std::vector<Field> kTzFields = {Int("timezonehours", -14, 14), Int("timezoneminutes", -59, 59)};
const std::vector<Field> kProgressFields = {
    {"device_id", Kind::Id}, Int("max_level", 0, 1000000), Int("score", 0, kIntMax)};
const std::vector<Field> kDeviceField = {{"device_id", Kind::Id}};
// The operation is part of the checked lists because Check refuses keys it does not know, even the
// one RankInfo has already used to choose its branch.
const std::vector<Field> kOperate = {
    {"operate_type", Kind::Choice, 0, 0, {"SetUserInfo", "SetRankInfo", "GetRankInfo"}}};

nlohmann::json Entry(const RankRow& r) {
  // userInfo is sent as a string that itself holds JSON, so a reader has to parse it a second
  // time.
  nlohmann::json user = {{"headId", r.headId}, {"nickName", r.nickname}};
  return {{"rank", r.rank}, {"score", r.value}, {"userInfo", user.dump()}};
}

}  // namespace

// Splits before decoding, so an encoded "%26" stays inside its value and does not start a new
// parameter. Empty pieces are skipped, a piece without "=" fails the whole query, and only the
// first "=" divides: "a=b=c" gives the value "b=c". After a failure, out may hold the pieces read
// so far.
bool ParseQuery(std::string_view query, Params& out) {
  auto decode = [](std::string_view in, std::string& v) {
    v.clear();
    for (size_t i = 0; i < in.size(); ++i) {
      char c = in[i];
      if (c == '+') {
        v += ' ';
      } else if (c == '%') {
        auto hex = [](char h) {
          return std::isxdigit(static_cast<unsigned char>(h)) ? std::stoi(std::string(1, h), nullptr, 16) : -1;
        };
        // Both digits must exist before they are read. For "%41" the test is 2 >= 3, so it goes on
        // and yields 4 * 16 + 1 = 65, "A"; for "%4" it is 2 >= 2 and fails.
        if (i + 2 >= in.size()) return false;
        int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        v += c;
      }
    }
    return true;
  };
  out.clear();
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      if (eq == std::string_view::npos) return false;
      std::string key, value;
      if (!decode(piece.substr(0, eq), key) || !decode(piece.substr(eq + 1), value)) return false;
      out.emplace(std::move(key), std::move(value));
    }
    // When the last piece ends at query.size(), this moves start one past it and ends the loop.
    start = end + 1;
  }
  return true;
}

// Accepts well-formed UTF-8 without control characters; empty text passes, so callers that need
// content test for it themselves. The JSON library throws when it dumps malformed UTF-8, which
// makes this check matter for nicknames sent back in rank lists.
bool ValidText(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. The pair C0 80 decodes to 0, below
    // 0x80, and is refused as an overlong form. Surrogates are refused too.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
    i += n;
  }
  return true;
}

Answer Api::Handle(const std::string& path, const Params& params) {
  if (path == "/api/log.php") return Log(params);
  if (path == "/api/rankinfo.php") return RankInfo(params);
  if (path == "/api/nickname.php") return Nickname(params);
  if (path == "/api/functionswitch.php") return Switches();
  if (path == "/api/updateInfo.php") return UpdateInfo();
  // Compared after the fixed paths, so a configured path equal to one of them would not reach
  // AbTest.
  if (path == options_.abTestPath) return AbTest(params);
  return {404, "not found\n"};
}

Answer Api::Log(const Params& p) {
  // The type has to be known before Check can run, because it selects the field list. Its presence
  // and repetition are therefore tested here first.
  auto type = p.find("log_type");
  if (type == p.end()) return Bad("missing parameter 'log_type'");
  if (p.count("log_type") > 1) return Bad("repeated parameter 'log_type'");
  auto schema = LogTypes().find(type->second);
  if (schema == LogTypes().end()) return Bad("unknown log_type");
  static const std::vector<Field> kType = {{"log_type", Kind::Text, 0, 16}};
  Values v;
  std::string why;
  if (!Check(p, {&CommonLogFields(), &kType, &schema->second}, v, why)) return Bad(why);

  LogRecord r;
  r.deviceId = v["device_id"];
  r.logId = std::strtoll(v["log_id"].c_str(), nullptr, 10);
  // The prefixes keep the two kinds of id apart, so a rec_id of digits cannot equal another
  // record's log_id.
  r.recordKey = v.count("rec_id") ? "rec:" + v["rec_id"] : "log:" + v["log_id"];
  r.ver = v["ver"];
  r.clientAb = ToInt(v, "client_ab");
  r.tzHours = ToInt(v, "timezonehours");
  r.tzMinutes = ToInt(v, "timezoneminutes");
  r.logType = type->second;
  // Follows the table and not the order of the request. An "ad" record with type 3 and level -1 is
  // stored as "type=3&level=-1".
  for (const Field& f : schema->second) {
    if (!r.fields.empty()) r.fields += '&';
    r.fields += std::string(f.key) + "=" + Escape(v[f.key]);
  }
  bool inserted = false;
  std::string error;
  if (!store_.AddLog(r, inserted, error)) return Failed();
  return Success();  // a repeat is acknowledged too: the record is stored once
}

Answer Api::RankInfo(const Params& p) {
  auto op = p.find("operate_type");
  if (op == p.end()) return Bad("missing parameter 'operate_type'");
  Values v;
  std::string why, error;
  if (op->second == "SetUserInfo") {
    if (!Check(p, {&kOperate, &kUserFields}, v, why)) return Bad(why);
    // A Text field has an upper limit only, so Check lets an empty nickname through.
    if (v["nickname"].empty()) return Bad("empty nickname");
    if (!store_.SetUser({v["device_id"], v["nickname"], ToInt(v, "head_id")}, error)) return Failed();
    return Success();
  }
  if (op->second == "SetRankInfo") {
    if (!Check(p, {&kOperate, &kProgressFields}, v, why)) return Bad(why);
    if (!store_.SetProgress({v["device_id"], ToInt(v, "max_level"), ToInt(v, "score")}, error)) return Failed();
    return Success();
  }
  if (op->second == "GetRankInfo") {
    if (!Check(p, {&kOperate, &kDeviceField}, v, why)) return Bad(why);
    RankLists lists;
    if (!store_.GetRanks(v["device_id"], options_.rankListLength, lists, error)) return Failed();
    nlohmann::json level = nlohmann::json::array(), score = nlohmann::json::array();
    for (auto& r : lists.level) level.push_back(Entry(r));
    for (auto& r : lists.score) score.push_back(Entry(r));
    // Each list or entry is dumped to a string inside the outer object. With userInfo a string
    // inside those, a reader parses three times to reach a nickname.
    return Json({{"scoreRank", score.dump()},
                 {"levelRank", level.dump()},
                 {"selfscoreRank", Entry(lists.selfScore).dump()},
                 {"selflevelRank", Entry(lists.selfLevel).dump()}});
  }
  return Bad("unknown operate_type");
}

Answer Api::Nickname(const Params& p) {
  Values v;
  std::string why, error;
  if (!Check(p, {&kUserFields, &kTzFields}, v, why)) return Bad(why);
  if (v["nickname"].empty()) return Bad("empty nickname");
  NicknameRow n{v["device_id"], v["nickname"], ToInt(v, "head_id"), ToInt(v, "timezonehours"),
                ToInt(v, "timezoneminutes")};
  if (!store_.AddNickname(n, error)) return Failed();
  return Success();
}

Answer Api::Switches() {
  nlohmann::json j;
  std::string error;
  for (auto [key, fallback] : {std::pair{"shop", 1}, {"ad", 1}, {"ad_interval", 60}}) {
    std::optional<std::string> v;
    // A failed read ends the request with 500, whereas an absent or unreadable setting falls back:
    // "90" for ad_interval gives 90, "abc" gives 60.
    if (!store_.GetConfig(std::string("switch.") + key, v, error)) return Failed();
    int64_t n = fallback;
    if (v && !ParseInt(*v, kIntMin, kIntMax, n)) n = fallback;
    j[key] = n;
  }
  return Json(j);
}

Answer Api::UpdateInfo() {
  std::optional<std::string> ver, info, path;
  std::string error;
  if (!store_.GetConfig("update.ver", ver, error) || !store_.GetConfig("update.info", info, error) ||
      !store_.GetConfig("update.path", path, error))
    return Failed();
  return Json({{"ver", ver.value_or("0")}, {"updateInfo", info.value_or("")}, {"downLoadPath", path.value_or("")}});
}

Answer Api::AbTest(const Params& p) {
  Values v;
  std::string why, error;
  if (!Check(p, {&kDeviceField}, v, why)) return Bad(why);
  std::optional<std::string> group;
  if (!store_.GetConfig("ab." + v["device_id"], group, error)) return Failed();
  // The entry for all devices is read only when the device has none of its own. An Id cannot
  // contain "*", so no device_id can name this key.
  if (!group && !store_.GetConfig("ab.*", group, error)) return Failed();
  if (!group) return {200, "none"};
  return {200, "TestABType:" + *group};
}

}  // namespace ibserver
