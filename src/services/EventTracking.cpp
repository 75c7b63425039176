/*
 * Sends spooled log records to the server as a chain of GET requests in which the answer to one
 * starts the next. GameLog passes in the content of a spool file, which is copied into the slot of
 * its type and flagged as sending; until the flag falls, GameLog keeps new records of that type in
 * memory. The spool file is rewritten when the chain ends, empty after full success or with the
 * unsent rest after a failure. The frame and focus callbacks drive GameLog's retries and the
 * session records.
 */
#include "services/EventTracking.h"

#include <chrono>
#include <thread>

#include "data/DataMgr.h"
#include "data/PrefKeys.h"
#include "data/Utility.h"
#include "platform/AppInfo.h"
#include "platform/ComponentRegistry.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"

namespace ib {

Ref<EventTracking> EventTracking::Instance;

namespace {

RegisterComponent<EventTracking> reg("EventTracking", [](auto&) {});

int Slot(GameLog::LOG_TYPE t) { return static_cast<int>(t); }

// Looks only at the configured host and does not probe the network; a dead connection shows up as
// a failed request.
bool Online() { return !Settings::ApiHost().empty(); }

// A "+" in a query would read as a blank; the records' own "+" ("+8") must arrive as it is.
std::string KeepPlus(const std::string& url) {
  std::string out;
  for (char c : url) out += c == '+' ? std::string("%2B") : std::string(1, c);
  return out;
}

}  // namespace

std::string EventTracking::SignedText(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

std::string EventTracking::RequestUrl(const std::string& log) {
  // GetURL ends in "?" and record texts start with "&", so the parts join without further
  // separators.
  return GameLog::GetURL() + "device_id=" + AppInfo::DeviceId() + "&ver=" + AppInfo::Version() +
         "&log_id=" + std::to_string(DataMgr::GetSendLogId()) +
         "&client_ab=" + std::to_string(DataMgr::GetDeviceAbType()) +
         "&timezonehours=" + SignedText(Utility::GetTimeZoneHour()) +
         "&timezoneminutes=" + SignedText(Utility::GetTimeZoneMinute()) + log;
}

bool EventTracking::IsSending(GameLog::LOG_TYPE type) {
  int i = Slot(type);
  // Without an instance this is false, so GameLog still writes its records to the spool files and
  // they wait there.
  return Instance && i >= 0 && i < 10 && Instance->uploads_[i].sending;
}

void EventTracking::SendDataToServer(const std::vector<std::string>& logs, GameLog::LOG_TYPE logType) {
  if (logs.empty() || !Instance || !Online()) return;
  Upload& u = Instance->uploads_[Slot(logType)];
  // One chain per type: a second list would replace the records whose answers are still due.
  if (u.sending) return;
  u.logs = logs;
  u.sending = true;
  Instance->SendNext(logType, true);
}

void EventTracking::SendNext(GameLog::LOG_TYPE type, bool first) {
  Upload& u = uploads_[Slot(type)];
  // The newest stage record goes first; after it, and for every other type, oldest first.
  size_t at = (first && type == GameLog::LOG_TYPE::STAGE) ? u.logs.size() - 1 : 0;
  std::string url = KeepPlus(RequestUrl(u.logs[at]));
  Log::Info(url);
  Ref<EventTracking> self = this;
  Http::Get(url, [self, type, at](const HttpResult& r) {
    if (!self) return;
    Upload& u = self->uploads_[Slot(type)];
    // Any body other than "success" counts as a failure, even if the request itself went through.
    if (r.ok && r.body == "success") {
      // The index taken at request time still fits, because the list cannot be replaced while the
      // type is flagged as sending.
      u.logs.erase(u.logs.begin() + static_cast<std::ptrdiff_t>(at));
      Log::Info("log name:", GameLog::TypeName(type), ",Log upload completed! Others:", u.logs.size());
      if (u.logs.empty()) {
        GameLog::WriteLog({}, type);
        self->LocalLogSendFinish(type);
      } else {
        self->SendNext(type, false);
      }
      return;
    }
    Log::Error(r.ok ? "answer '" + r.body.substr(0, 64) + "'" : r.error, "\nlog name:", GameLog::TypeName(type),
               ",log upload failed! Not unload:", u.logs.size());
    self->LocalLogSendFinish(type);
    // There is no retry here. If 3 of 5 records were accepted, the other 2 go back to the spool
    // and leave with the type's next upload.
    GameLog::WriteLog(u.logs, type);
  });
}

void EventTracking::SendDataToServer(const std::string& log, GameLog::LOG_TYPE logtype) {
  if (!Online()) return;
  std::string url =
      KeepPlus(GameLog::GetURL() + "device_id=" + AppInfo::DeviceId() + "&ver=" + AppInfo::Version() + log);
  Http::Get(url, [logtype](const HttpResult& r) {
    Log::Error(r.body);
    if (r.ok && r.body == "success") {
      Log::Error("log upload complete! :", GameLog::TypeName(logtype));
    } else {
      Log::Error(r.error, "log upload failed! :", GameLog::TypeName(logtype));
    }
  });
}

void EventTracking::LocalLogSendFinish(GameLog::LOG_TYPE logType) { uploads_[Slot(logType)].sending = false; }

void EventTracking::Awake() { Instance = this; }

void EventTracking::Start() { EnterGameSendData(); }

void EventTracking::EnterGameSendData() {
  GameLog::SendLogin(LoginNode::LOGIN_TYPE::NORMAL);
  GameLog::SendSetting();
  entergame = GameClock::Now();
}

void EventTracking::Update() {
  onlinetime += Time::deltaTime();
  GameLog::CalcFPS();
  GameLog::Tick(Engine::Current()->unscaledTime());
  // The field holds the time the next send is due, not the last one; starting at 0, it lets the
  // first frame send.
  if (Time::time() >= lastSendBallMissionTime) {
    GameLog::SendBallMissionData();
    lastSendBallMissionTime = Time::time() + 30;
  }
}

void EventTracking::OnApplicationFocus(bool focus) {
  if (focus) {
    // The login record takes its online time from the preference saved when focus was lost, not
    // from the running counter, which restarts below.
    GameLog::SendLogin(LoginNode::LOGIN_TYPE::BACKTO);
    onlinetime = 0;
    return;
  }
  Log::Info("onlineTime=", GameLog::FloatText(onlinetime));
  PlayerPrefs::SetFloat(PrefKeys::lastcontinue, onlinetime);
  GameLog::TrySendCacheLog();
}

void EventTracking::OnDestroy() {
  // A newer instance that has already taken over stays registered.
  if (Instance.get() == this) Instance = nullptr;
}

void EventTracking::FlushBeforeExit(double seconds) {
  if (!Instance || !Online()) return;
  PlayerPrefs::SetFloat(PrefKeys::lastcontinue, Instance->onlinetime);
  // Records still waiting in memory go to their spools first.
  for (GameLog::LOG_TYPE t : GameLog::kTypes)
    if (!IsSending(t) && !GameLog::Queued(t).empty()) GameLog::SendLogData(t);
  // Also picks up types with nothing in memory whose files still hold records from failed uploads.
  GameLog::TrySendCacheLog();
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Records that waited for a running upload of their type follow it.
  auto busy = [] {
    bool any = false;
    for (GameLog::LOG_TYPE t : GameLog::kTypes) {
      if (!IsSending(t) && !GameLog::Queued(t).empty()) GameLog::SendLogData(t);
      any = any || IsSending(t);
    }
    return any || Http::InFlight() > 0;  // the rank and nickname requests too
  };
  // Done once nothing ran before a pass over the posted completions and nothing runs after it.
  while (std::chrono::steady_clock::now() < until) {
    bool before = busy();
    // Runs the completions, which may start the next request of a chain; that is why busy is asked
    // both before and after.
    MainThread::RunFrameTasks();
    if (!before && !busy()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace ib
