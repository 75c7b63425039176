/*
 * Turns game events into query-string records and moves them from memory to disk to the uploader.
 * A level attempt is opened by BuildData, timed from EnterLevel, filled in while playing and
 * closed by SetStageData or SetIceMissionData; other events become records at once. Queue tags a
 * record and calls SendLogData, which appends the type's queue to its spool file and passes the
 * whole file to EventTracking. While an upload of that type runs, records stay in memory and Tick
 * tries again later. All of it shares one State, with arrays indexed by the LOG_TYPE value.
 */
#include "services/GameLog.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>

#include "data/DataMgr.h"
#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/AppInfo.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"
#include "platform/UIGraphic.h"
#include "services/EventTracking.h"
#include "ui/UIGameView.h"
#include "ui/UIMgr.h"

namespace ib {

namespace {

constexpr int kMaxSpooled = 100;
// Seconds of unscaled time between two attempts to spool a type that is blocked by a running
// upload.
constexpr float kWaitStep = 0.1f;

struct State {
  // Meaningful only while hasNode is true; stage and ice attempts share it, so one attempt is open
  // at a time.
  StageNode curNode;
  bool hasNode = false;
  float beginTime = 0;
  // Starts true so that the first BuildData does not report an unfinished attempt.
  bool complete = true;
  bool isFirst = false;
  int frame = 0;
  bool watchBegin = false, watchEnd = false;
  int curWatchAdlevel = 0;
  WatchAdNode curWatchNode;
  bool hasWatchNode = false;
  // Ten slots for nine types: the value 5 is not in LOG_TYPE, and its slot stays empty.
  std::array<std::vector<std::string>, 10> queues;
  std::array<float, 10> waitUntil{};  // > 0: SendLogData due again at this unscaled time
  std::array<bool, 10> waiting{};
};

// Built on first use, so it is ready even for a call made during static initialisation.
State& S() {
  static State s;
  return s;
}

int Slot(GameLog::LOG_TYPE t) { return static_cast<int>(t); }

bool TestScene() { return GameController::Instance && GameController::Instance->testscene; }

float Now() { return Engine::Current() ? Time::time() : 0.0f; }

const char* Bool(bool b) { return b ? "True" : "False"; }

// Lets the server keep one copy of a record that is sent again after its answer was lost.
std::string RecordId() {
  static std::mt19937_64 rng(std::random_device{}());
  // 16 hex digits and the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}

void Queue(GameLog::LOG_TYPE type, const std::string& text) {
  // The id is attached once, before spooling, so every resend of the record carries the same one.
  S().queues[Slot(type)].push_back(text + "&rec_id=" + RecordId());
  GameLog::SendLogData(type);
}

// The text of the in-level view's flower counter ("picked/needed"); without
// the view, the same text from the level ("" for a level without flowers).
std::string FlowerState() {
  GameController* c = GameController::Instance.get();
  if (c && c->uimgr && c->uimgr->gameView && c->uimgr->gameView->txtFlowerCount)
    return c->uimgr->gameView->txtFlowerCount->text;
  Level* l = c ? c->level() : nullptr;
  if (!l || l->flowerNeeds <= 0) return "";
  return std::to_string(l->flowerCount) + "/" + std::to_string(l->flowerNeeds);
}

// Ensures the ItemLog from the data store reaches us as soon as the log is in use.
const bool kItemSink = [] {
  ItemLog::SetSink([](const ItemNode& n) { GameLog::SendItem(n); });
  return true;
}();

}  // namespace

std::string GameLog::FloatText(float v) {
  char buf[32];
  // Gives the shortest text that reads back as the same float, so 0.1f becomes "0.1" and not a
  // long row of digits.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, ec == std::errc() ? end : buf);
  // The exponent is written "E-05", as the game's servers have always read it.
  if (size_t e = s.find('e'); e != std::string::npos) {
    // For "1e-05" this is "-05": the sign is split off, the digits are padded to at least two, and
    // the result is "1E-05".
    std::string exp = s.substr(e + 1);
    char sign = exp[0] == '-' ? '-' : '+';
    if (exp[0] == '-' || exp[0] == '+') exp.erase(0, 1);
    while (exp.size() < 2) exp.insert(0, "0");
    s = s.substr(0, e) + "E" + sign + exp;
  }
  return s;
}

const char* GameLog::FinishLogName(StageNode::FinishLog log) {
  // Indexed by the FinishLog value, so the order must follow the enumeration; ParseFinishLog
  // searches the same table.
  static const char* names[] = {"STORY",    "WIN",        "FALLDOWN", "NOFLOWER",     "RETRY",
                                "BACKHOME", "FEELADJUST", "TOCHARGE", "DEATHTRIGGER", "ENTER"};
  int i = static_cast<int>(log);
  return i >= 0 && i < 10 ? names[i] : "";
}

std::optional<StageNode::FinishLog> GameLog::ParseFinishLog(std::string_view name) {
  for (int i = 0; i < 10; ++i)
    if (name == FinishLogName(static_cast<StageNode::FinishLog>(i))) return static_cast<StageNode::FinishLog>(i);
  return std::nullopt;
}

const char* GameLog::TypeName(LOG_TYPE type) {
  switch (type) {
    case LOG_TYPE::STAGE:
      return "STAGE";
    case LOG_TYPE::LOGIN:
      return "LOGIN";
    case LOG_TYPE::SETTING:
      return "SETTING";
    case LOG_TYPE::AD:
      return "AD";
    case LOG_TYPE::OPERATE:
      return "OPERATE";
    case LOG_TYPE::WATCHAD:
      return "WATCHAD";
    case LOG_TYPE::ITEM:
      return "ITEM";
    case LOG_TYPE::BALLMISSION:
      return "BALLMISSION";
    case LOG_TYPE::ICEMISSION:
      return "ICEMISSION";
  }
  return "";
}

std::string GameLog::StageText(const StageNode& n, const DateTime& now) {
  return "&log_type=stage&level=" + std::to_string(n.level) + "&line_count=" + std::to_string(n.lineCount) +
         "&sum_length=" + FloatText(n.sumLength) + "&first_time=" + FloatText(n.firstTime) +
         "&const_time=" + FloatText(n.constTime) + "&is_win=" + Bool(n.isWin) + "&log=" + n.log +
         "&create_time=" + now.ToString() + "&star_count=" + std::to_string(n.startCount) +
         "&item_state=" + n.itemState + "&fps=" + std::to_string(n.fps) + "&click_hint=" + Bool(n.clickHint) +
         "&hint_create=" + Bool(n.hintCreate);
}

std::string GameLog::LoginText(const LoginNode& n, const DateTime& now) {
  return "&log_type=login&type=" + std::to_string(static_cast<int>(n.type)) +
         "&device_model=" + AppInfo::DeviceModel() + "&os=" + GetPlatform() + "&dt=" + now.ToString() +
         "&language=" + AppInfo::SystemLanguage() + "&online_time=" + FloatText(n.onlineTime);
}

std::string GameLog::SettingText(const SetNode& n) {
  return "&log_type=setting&op1=" + std::to_string(n.op1) + "&op2=" + std::to_string(n.op2) +
         "&offset_x=" + FloatText(n.offsetx) + "&offset_y=" + FloatText(n.offsety);
}

std::string GameLog::AdText(const AdNode& n) {
  return "&log_type=ad&type=" + std::to_string(static_cast<int>(n.adWelfare)) + "&level=" + std::to_string(n.level);
}

std::string GameLog::OperateText(const OperateNode& n) {
  return "&log_type=operate&type=" + std::to_string(static_cast<int>(n.operate));
}

std::string GameLog::WatchText(const WatchAdNode& n) {
  // The seconds part of the span, not its total: a 75-second ad gives 15.
  int64_t micros = n.close_time.micros() - n.open_time.micros();
  int seconds = static_cast<int>(micros / DateTime::kMicrosPerSecond % 60);
  return "&log_type=push&watch_time=" + std::to_string(seconds) + "&level=" + std::to_string(n.level);
}

std::string GameLog::ItemText(const ItemNode& n) {
  return "&log_type=item&itemtype=" + std::to_string(n.ItemType) + "&changetype=" + std::to_string(n.ChangeType) +
         "&gaintype=" + std::to_string(n.GainType) + "&consumetype=" + std::to_string(n.ConsumeType) +
         "&coin=" + std::to_string(n.CoinCount) + "&idea=" + std::to_string(n.IdeaCount) +
         "&categories=" + std::to_string(n.Categories) + "&categoriesindex=" + std::to_string(n.Index);
}

std::string GameLog::BallMissionText(int score, int seconds) {
  return "&log_type=ballmission&score=" + std::to_string(score) + "&const_time=" + std::to_string(seconds);
}

std::string GameLog::IceMissionText(const StageNode& n) {
  // For ice attempts lineCount holds the number of touches, put there by SetIceMissionData.
  return "&log_type=icemission&level=" + std::to_string(n.level) + "&touch_count=" + std::to_string(n.lineCount) +
         "&const_time=" + FloatText(n.constTime) + "&is_win=" + Bool(n.isWin) + "&click_hint=" + Bool(n.clickHint);
}

// Opens a fresh attempt but leaves the clock and the frame count alone; those restart in
// EnterLevel.
void GameLog::BuildData(int level) {
  if (TestScene()) return;
  State& s = S();
  Log::Info("开始一个新节点");
  s.curNode = StageNode();
  s.curNode.level = level;
  s.hasNode = true;
  // The open attempt has already been overwritten at this point, so it leaves no record, just this
  // message.
  if (!s.complete) Log::Error("上一个节点未完成");
  s.complete = false;
  s.isFirst = true;
  BuildWatch(level);
}

void GameLog::BuildIceMissionData(int level) { BuildData(level); }

void GameLog::EnterLevel() {
  S().beginTime = Now();
  S().frame = 0;
}

void GameLog::CalcFPS() { S().frame += 1; }

void GameLog::SetLineData(float line) {
  State& s = S();
  if (TestScene() || !s.hasNode) return;
  Log::Info("记录线");
  s.curNode.sumLength += line;
  s.curNode.lineCount += 1;
  // Only the first line sets the time. With EnterLevel at 10 s and lines at 13.5 s and 15 s,
  // firstTime stays 3.5.
  if (s.isFirst) {
    s.curNode.firstTime = Now() - s.beginTime;
    s.isFirst = false;
  }
}

void GameLog::ClickHintBtn() {
  if (S().hasNode) S().curNode.clickHint = true;
}

void GameLog::HintCreate() {
  if (S().hasNode) S().curNode.hintCreate = true;
}

void GameLog::SetStageData(float finishTime, StageNode::FinishLog log) {
  // The hook hears of every finish, including those in the test scene or without an open attempt,
  // which the check below drops.
  if (auto& watch = GameHooks::Get().onStageData) watch(finishTime, FinishLogName(log));
  State& s = S();
  // Yields one record per attempt: a second finish for the same attempt finds complete set and is
  // ignored.
  if (TestScene() || s.complete || !s.hasNode) return;
  Log::Info("结束记录");
  const bool enter = log == StageNode::FinishLog::ENTER;
  StageNode& n = s.curNode;
  // finishTime has to come from the same clock as beginTime, which is Time::time.
  float span = finishTime - s.beginTime;
  n.constTime = enter ? 0.0f : span;
  n.isWin = log == StageNode::FinishLog::WIN;
  n.log = FinishLogName(log);
  n.startCount = GameController::Instance ? GameController::Instance->CurrStar() : 0;
  n.itemState = FlowerState();
  // Average over the attempt, cut to a whole number: 605 frames in 10 s give 60. The span check
  // also avoids dividing by zero.
  n.fps = (enter || span <= 0) ? 0 : static_cast<int>(static_cast<float>(s.frame) / span);
  Log::Error("fps=", n.fps, "constTime=", FloatText(n.constTime));
  Log::Info("stage ", n.log, " level ", n.level, " at ", FloatText(n.constTime), " s");
  int level = n.level;
  Queue(LOG_TYPE::STAGE, StageText(n, GameClock::Now()));
  // Has to precede the BuildData call below, which would otherwise report an unfinished attempt.
  s.complete = true;
  s.hasNode = false;
  // The ENTER record used up the attempt, so a new one is opened for the same level to catch the
  // real finish. Its time still counts from EnterLevel, since beginTime is not touched.
  if (enter) BuildData(level);
}

void GameLog::SetIceMissionData(float finishTime, bool iswin, int touch_count) {
  State& s = S();
  if (TestScene() || s.complete || !s.hasNode) return;
  s.curNode.constTime = finishTime - s.beginTime;
  s.curNode.isWin = iswin;
  // Replaces the count instead of adding to it, so lines counted by SetLineData do not show in an
  // ice record.
  s.curNode.lineCount = touch_count;
  Queue(LOG_TYPE::ICEMISSION, IceMissionText(s.curNode));
  s.complete = true;
  s.hasNode = false;
}

void GameLog::SendBallMissionData() {
  int score = PlayerPrefs::GetInt(PrefKeys::ballScoreKey, 0);
  float seconds = PlayerPrefs::GetFloat(PrefKeys::ballTimeKey, 0);
  // One positive total is enough for a record; with both at zero the regular call from the
  // uploader queues nothing.
  if (score <= 0 && seconds <= 0) return;
  Queue(LOG_TYPE::BALLMISSION, BallMissionText(score, static_cast<int>(seconds)));
  // Restarting from zero makes each record cover just the play since the previous one.
  PlayerPrefs::SetInt(PrefKeys::ballScoreKey, 0);
  PlayerPrefs::SetFloat(PrefKeys::ballTimeKey, 0);
}

void GameLog::SendLogin(LoginNode::LOGIN_TYPE type) {
  // The time saved at the last loss of focus or at exit, so a login reports the session before it;
  // 0 if none was saved.
  LoginNode n{type, PlayerPrefs::GetFloat(PrefKeys::lastcontinue, 0)};
  Queue(LOG_TYPE::LOGIN, LoginText(n, GameClock::Now()));
}

void GameLog::SendSetting() {
  SetNode n{PlayerPrefs::GetInt(PrefKeys::isMute, 0), PlayerPrefs::GetInt(PrefKeys::isShake, 1),
            PlayerPrefs::GetFloat(PrefKeys::offsetx, 0), PlayerPrefs::GetFloat(PrefKeys::offsety, 0)};
  Queue(LOG_TYPE::SETTING, SettingText(n));
}

void GameLog::SendAd(AdNode::ADWELFARE welfare, int level) {
  Log::Info("埋點：看广告获取奖励");
  Queue(LOG_TYPE::AD, AdText({welfare, level}));
}

void GameLog::SendOperate(OperateNode::OPERATE operate) { Queue(LOG_TYPE::OPERATE, OperateText({operate})); }

void GameLog::SendItem(const ItemNode& itemNode) { Queue(LOG_TYPE::ITEM, ItemText(itemNode)); }

void GameLog::BuildWatch(int level) {
  State& s = S();
  if (s.watchBegin && !s.watchEnd) Log::Error("上一广告节点未记录结束");
  // An ad still open is dropped here: a later AdClose finds no node and writes no record.
  s.hasWatchNode = false;
  s.watchBegin = s.watchEnd = false;
  s.curWatchAdlevel = level;
}

void GameLog::AdOpen() {
  State& s = S();
  if (s.watchBegin) Log::Error("当前广告节点的关卡表示未记录");
  s.watchBegin = true;
  DateTime now = GameClock::Now();
  Log::Info("记录广告开始", now.ToString());
  // Opening again before a close replaces the node, so the watch time counts from the latest open.
  // The level is the one given to BuildWatch.
  s.curWatchNode = WatchAdNode{s.curWatchAdlevel, now, now};
  s.hasWatchNode = true;
}

void GameLog::AdClose() {
  State& s = S();
  if (!s.hasWatchNode) {
    Log::Error("观看广告节点建立错误,不记录此条数据");
    return;
  }
  if (!s.watchBegin) Log::Error("还未记录广告开始");
  s.watchEnd = true;
  DateTime now = GameClock::Now();
  Log::Info("记录广告结束", now.ToString());
  s.curWatchNode.close_time = now;
  Queue(LOG_TYPE::WATCHAD, WatchText(s.curWatchNode));
  // A repeated close for the same ad now stops at the check at the top.
  s.hasWatchNode = false;
}

void GameLog::SendLogData(LOG_TYPE type) {
  State& s = S();
  int i = Slot(type);
  // Appending now would lose the lines, because the uploader rewrites the whole spool file when
  // its chain ends.
  if (EventTracking::IsSending(type)) {
    // Wait for the running upload; Tick tries again.
    if (!s.waiting[i]) s.waitUntil[i] = (Engine::Current() ? Time::unscaledTime() : 0.0f) + kWaitStep;
    // The deadline was set just on the first blocked call, so further records arriving meanwhile
    // do not push the retry back.
    s.waiting[i] = true;
    return;
  }
  s.waiting[i] = false;
  for (const std::string& log : s.queues[i]) AppendLog(log, type);
  s.queues[i].clear();
  // Sends the whole file, so records left over from earlier failures go along with the new ones.
  SendDataToServer(type);
}

void GameLog::Tick(float unscaledNow) {
  State& s = S();
  for (LOG_TYPE t : kTypes) {
    int i = Slot(t);
    if (!s.waiting[i] || unscaledNow < s.waitUntil[i]) continue;
    // Moved on before the check, so a type that is still uploading is looked at again 0.1 s later:
    // at 5.02 the next try is due at 5.12.
    s.waitUntil[i] = unscaledNow + kWaitStep;
    if (!EventTracking::IsSending(t)) SendLogData(t);
  }
}

// If the uploader cannot start, for lack of an instance or a host, the file is left as it was and
// nothing is lost.
void GameLog::SendDataToServer(LOG_TYPE type) { EventTracking::SendDataToServer(ReadLog(type), type); }

// Offers what is already on disk; records waiting in memory are not touched.
void GameLog::TrySendCacheLog() {
  for (LOG_TYPE t : kTypes)
    if (!EventTracking::IsSending(t)) SendDataToServer(t);
}

std::string GameLog::GetPath(LOG_TYPE type) {
  // Ordered by LOG_TYPE value, with a gap at the unused 5. The empty path returned for it makes
  // append, write and read do nothing.
  static const char* files[] = {"/gamelog_stage.txt",     "/gamelog_login.txt",   "/gamelog_setting.txt",
                                "/gamelog_ad.txt",        "/gamelog_operate.txt", nullptr,
                                "/gamelog_watchad.txt",   "/gamelog_items.txt",   "/gamelog_ballmission.txt",
                                "/gamelog_icemission.txt"};
  int i = Slot(type);
  if (i < 0 || i >= 10 || !files[i]) return "";
  return AppInfo::DataPath() + files[i];
}

void GameLog::AppendLog(const std::string& log, LOG_TYPE type) {
  std::string path = GetPath(type);
  if (path.empty()) return;
  std::ofstream f(path, std::ios::binary | std::ios::app);
  // The line break comes first because WriteLog ends its file without one. It also puts a new
  // record on its own line after one that was cut short; ReadLog skips the blank line this leaves
  // in an empty file.
  f << '\n' << log;
  f.flush();
  if (!f) Log::Error("GameLog: cannot write ", path);
}

void GameLog::WriteLog(const std::vector<std::string>& logs, LOG_TYPE type) {
  std::string path = GetPath(type);
  if (path.empty()) return;
  // Written beside and renamed over, so that a crash leaves the old spool or the new one.
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < logs.size(); ++i) f << (i ? "\n" : "") << logs[i];
    // Pushes the data out now, so that a full disk shows in the check below while the old spool is
    // still in place.
    f.flush();
    if (!f) {
      Log::Error("GameLog: cannot write ", tmp);
      return;
    }
  }
  std::error_code ec;
  // The stream was closed with the block above, so the complete file is what takes the spool's
  // name.
  std::filesystem::rename(tmp, path, ec);
  if (ec) Log::Error("GameLog: cannot replace ", path, ": ", ec.message());
}

std::vector<std::string> GameLog::ReadLog(LOG_TYPE type) {
  std::vector<std::string> out;
  std::string path = GetPath(type);
  if (path.empty()) return out;
  if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary | std::ios::app);
  std::ifstream f(path, std::ios::binary);
  for (std::string line; std::getline(f, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  // Keeps the newest records: of 130 lines the first 30 are dropped, and they leave the file too
  // when the upload that follows rewrites it.
  if (out.size() > kMaxSpooled) out.erase(out.begin(), out.end() - kMaxSpooled);
  return out;
}

std::string GameLog::GetURL() { return Settings::ApiHost() + "/api/log.php?"; }

const std::vector<std::string>& GameLog::Queued(LOG_TYPE type) { return S().queues[Slot(type)]; }

void GameLog::Reset() {
  // Uploads already running belong to EventTracking and carry on.
  S() = State();
  (void)kItemSink;
}

}  // namespace ib
