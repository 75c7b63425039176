#pragma once
// The gameplay log: level attempts, logins, settings, ads, screens opened and
// item changes as one-line query-string records, queued per type, spooled to
// a file per type in the data folder and handed to EventTracking to upload.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/AdNode.h"
#include "data/DateTime.h"
#include "data/ItemNode.h"

namespace ib {

/// One level attempt.
struct StageNode {
  enum class FinishLog : int32_t {
    STORY = 0,
    WIN = 1,
    FALLDOWN = 2,
    NOFLOWER = 3,
    RETRY = 4,
    BACKHOME = 5,
    FEELADJUST = 6,
    TOCHARGE = 7,
    DEATHTRIGGER = 8,
    ENTER = 9,
  };
  int32_t level = 0;
  float sumLength = 0;
  int32_t lineCount = 0;
  float firstTime = 0;
  float constTime = 0;
  bool clickHint = false;
  bool hintCreate = false;
  bool isWin = false;
  std::string log;
  int32_t startCount = 0;
  std::string itemState;
  int32_t fps = 0;
};

struct LoginNode {
  enum class LOGIN_TYPE : int32_t { NORMAL = 0, BACKTO = 1, RECONNECT = 2 };
  LOGIN_TYPE type = LOGIN_TYPE::NORMAL;
  float onlineTime = 0;
};

struct SetNode {
  int32_t op1 = 0, op2 = 0;
  float offsetx = 0, offsety = 0;
};

struct OperateNode {
  enum class OPERATE : int32_t { TOSHOP = 1, TOCHARGE = 2, SETTHEME = 3 };
  OPERATE operate = OPERATE::TOSHOP;
};

struct WatchAdNode {
  int32_t level = 0;
  DateTime open_time, close_time;
};

/// Nothing fills these yet: ice results travel as StageNode.
struct IceNode {
  enum class FinishLog : int32_t { WIN = 0, FALLDOWN = 1 };
  int32_t level = 0, touchCount = 0;
  float constTime = 0;
  bool clickHint = false, isWin = false;
};
struct BallMissionNode {
  int32_t score = 0;
};

class GameLog {
 public:
  GameLog() = delete;

  enum class LOG_TYPE : int32_t {
    STAGE = 0,
    LOGIN = 1,
    SETTING = 2,
    AD = 3,
    OPERATE = 4,
    WATCHAD = 6,
    ITEM = 7,
    BALLMISSION = 8,
    ICEMISSION = 9,
  };
  static constexpr LOG_TYPE kTypes[] = {LOG_TYPE::STAGE, LOG_TYPE::LOGIN,       LOG_TYPE::SETTING,
                                        LOG_TYPE::AD,    LOG_TYPE::OPERATE,     LOG_TYPE::WATCHAD,
                                        LOG_TYPE::ITEM,  LOG_TYPE::BALLMISSION, LOG_TYPE::ICEMISSION};

  // Record producers.
  static void BuildData(int level);
  static void EnterLevel();
  static void CalcFPS();
  static void SetLineData(float line);
  static void ClickHintBtn();
  static void HintCreate();
  static void SetStageData(float finishTime, StageNode::FinishLog log);
  static void BuildIceMissionData(int level);
  static void SetIceMissionData(float finishTime, bool iswin, int touch_count);
  static void SendBallMissionData();
  static void SendLogin(LoginNode::LOGIN_TYPE type);
  static void SendSetting();
  static void SendAd(AdNode::ADWELFARE welfare, int level);
  static void SendOperate(OperateNode::OPERATE operate);
  static void SendItem(const ItemNode& itemNode);
  static void BuildWatch(int level);
  static void AdOpen();
  static void AdClose();

  // Queue, spool and upload.
  static void SendLogData(LOG_TYPE type);
  static void SendDataToServer(LOG_TYPE type);
  static void TrySendCacheLog();
  static void SendLogDataJust(LOG_TYPE) {}
  static void AppendLog(const std::string& log, LOG_TYPE type);
  static void WriteLog(const std::vector<std::string>& logs, LOG_TYPE type);
  static std::vector<std::string> ReadLog(LOG_TYPE type);
  /// The spool file; "" for a value outside the enumeration.
  static std::string GetPath(LOG_TYPE type);
  static std::string GetPlatform() { return "ANDROID"; }
  /// The log endpoint: the web API host + "/api/log.php?".
  static std::string GetURL();
  /// "STAGE", "LOGIN", ...
  static const char* TypeName(LOG_TYPE type);
  /// Re-runs the SendLogData calls that waited for a running upload, 0.1 s
  /// apart; the uploader calls it every frame.
  static void Tick(float unscaledNow);

  // Record texts ("&log_type=..."), without the record id that queuing adds.
  static std::string StageText(const StageNode& n, const DateTime& now);
  static std::string LoginText(const LoginNode& n, const DateTime& now);
  static std::string SettingText(const SetNode& n);
  static std::string AdText(const AdNode& n);
  static std::string OperateText(const OperateNode& n);
  static std::string WatchText(const WatchAdNode& n);
  static std::string ItemText(const ItemNode& n);
  static std::string BallMissionText(int score, int seconds);
  static std::string IceMissionText(const StageNode& n);
  /// The text form of a float in records ("1.5", "0", "1E-05").
  static std::string FloatText(float v);
  static const char* FinishLogName(StageNode::FinishLog log);
  /// The member named "WIN", "FALLDOWN", ...; nullopt for another name.
  static std::optional<StageNode::FinishLog> ParseFinishLog(std::string_view name);

  /// Records queued in memory, not yet spooled (tests).
  static const std::vector<std::string>& Queued(LOG_TYPE type);
  /// Forgets the attempt, the queues and the waits; spool files stay (tests).
  static void Reset();
};

}  // namespace ib
