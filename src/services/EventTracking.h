#pragma once
// Uploads the gameplay log one record per request and makes the session
// records: login and settings at start, login on regained focus, the online
// time, the frame count for the stage records' fps, basketball totals.
#include <array>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "services/GameLog.h"

namespace ib {

class EventTracking : public Component {
 public:
  static Ref<EventTracking> Instance;

  float lastSendBallMissionTime = 0;
  float onlinetime = 0;
  DateTime entergame;

  /// Starts the upload of `logs` (the spool of `logType`); nothing for an
  /// empty list, while offline (no web API host) or without an instance.
  static void SendDataToServer(const std::vector<std::string>& logs, GameLog::LOG_TYPE logType);
  /// One record without spool handling.
  static void SendDataToServer(const std::string& log, GameLog::LOG_TYPE logtype);
  /// The upload flag of a type (StageIsSending, LoginIsSending, ...).
  static bool IsSending(GameLog::LOG_TYPE type);
  /// The request for one record: endpoint, device, version, log id, A/B group, time zone, record.
  static std::string RequestUrl(const std::string& log);
  /// "+8", "0", "-5" (and the same for minutes).
  static std::string SignedText(int v);
  /// On the way out: hands every spool to the uploader and waits, at most
  /// `seconds` of wall time, until no upload or other web request is running.
  static void FlushBeforeExit(double seconds);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  struct Upload {
    bool sending = false;
    std::vector<std::string> logs;
  };
  void EnterGameSendData();
  void SendNext(GameLog::LOG_TYPE type, bool first);
  void LocalLogSendFinish(GameLog::LOG_TYPE logType);

  std::array<Upload, 10> uploads_;
};

}  // namespace ib
