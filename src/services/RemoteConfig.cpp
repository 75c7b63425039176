/*
 * Fetches the test group and the update notice from the server, and records analytics and
 * attribution events, which this code only writes to the log or keeps in memory. Both requests are
 * skipped when no host is configured, and their callbacks hand a failed reply to the parser as
 * empty text, so it takes the same path as a bad answer. The test group ends up in preferences; an
 * update notice goes into _updateData and opens a host dialog if its version is newer.
 */
#include "services/RemoteConfig.h"

#include <cstdlib>

#include "data/PrefKeys.h"
#include "platform/AppInfo.h"
#include "platform/ComponentRegistry.h"
#include "platform/HostActivity.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Settings.h"

namespace ib {

namespace {

RegisterComponent<TestABMono> regAb("TestABMono", [](auto&) {});
RegisterComponent<UiUpdate> regUpdate("UiUpdate", [](auto&) {});
RegisterComponent<MyAppflyer> regAttribution("MyAppflyer", [](auto&) {});

// A whole decimal number ("1.6", "2"); nullopt for anything else.
std::optional<double> Decimal(const std::string& s) {
  // The character filter keeps out signs, exponents and words such as "inf" that strtod would
  // accept.
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (*end) return std::nullopt;
  return v;
}

// "0.1.0" as its parts; empty when a part is not a number.
std::vector<long> Parts(const std::string& s) {
  std::vector<long> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t dot = s.find('.', start);
    std::string p = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Nine digits at most keep the value within a 32-bit long. An empty part, as in "1..2" or
    // "1.", voids the whole version.
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos || p.size() > 9) return {};
    parts.push_back(std::atol(p.c_str()));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::string TestABMono::GetUpdateURL() {
  std::string host = Settings::GetString("abTestHost", Settings::ApiHost());
  if (host.empty()) return "";
  return host + Settings::GetString("abTestPath", "/api/testab.php") + "?device_id=" + AppInfo::DeviceId();
}

// "TestABType:2" gives 2. The number is read after the first colon, may be followed by a newline
// or another colon, and must lie from -1 to 3; since -1 is also the failure result, accepted tells
// the two apart.
int TestABMono::ParseAnswer(const std::string& text, bool& accepted) {
  accepted = false;
  if (text.find("TestABType") == std::string::npos) return -1;
  size_t colon = text.find(':');
  if (colon == std::string::npos) return -1;
  std::string number = text.substr(colon + 1);
  char* end = nullptr;
  long v = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || (*end && *end != '\n' && *end != ':') || v < -1 || v > 3) return -1;
  accepted = true;
  return static_cast<int>(v);
}

void TestABMono::RequestSwichtData() {
  std::string url = GetUpdateURL();
  if (url.empty()) return;  // offline: the stored group stands
  Http::Get(url, [](const HttpResult& r) {
    bool accepted = false;
    int group = TestABMono::ParseAnswer(r.ok ? r.body : "", accepted);
    PlayerPrefs::SetInt(PrefKeys::testABKey, group);
    if (accepted) {
      Log::Info("Request Php TestABType = ", group);
    } else {
      Log::Error("Request Php TestABType failed!");
    }
  });
}

std::string UiUpdate::GetUpdateURL() { return Settings::ApiHost() + "/api/updateInfo.php"; }

void UiUpdate::RequestSwichtData() {
  // Cleared first, so an earlier notice doesn't remain if this request fails.
  _updateData = UpdateData();
  if (Settings::ApiHost().empty()) return;
  Ref<UiUpdate> self = this;
  Http::Get(GetUpdateURL(), [self](const HttpResult& r) {
    if (self) self->OnAnswer(r.ok ? r.body : "");
  });
}

bool UiUpdate::IsNewer(const std::string& ver, const std::string& current) {
  auto a = Decimal(ver), b = Decimal(current);
  if (a && b && std::count(ver.begin(), ver.end(), '.') <= 1 && std::count(current.begin(), current.end(), '.') <= 1)
    return *a > *b;
  // A dotted version ("0.1.0") is no decimal number; it is compared part by part.
  auto pa = Parts(ver), pb = Parts(current);
  if (pa.empty() || pb.empty()) {
    Log::Warning("UiUpdate: cannot compare the versions '", ver, "' and '", current, "'");
    return false;
  }
  // Padding with zeros makes the lengths equal: "0.2" against "0.1.5" compares 0,2,0 with 0,1,5
  // and is newer, while "1.2" and "1.2.0" are equal.
  pa.resize(std::max(pa.size(), pb.size()));
  pb.resize(pa.size());
  return pa > pb;
}

bool UiUpdate::OnAnswer(const std::string& text) {
  std::optional<Json> j;
  if (text.find("ver") != std::string::npos) j = JsonParse(text, "update answer");
  if (!j || !j->is_object() || !j->contains("ver") || !(*j)["ver"].is_string()) {
    Log::Error("Request Php SwichtData failed!");
    return false;
  }
  _updateData.ver = (*j)["ver"].get<std::string>();
  if (auto it = j->find("updateInfo"); it != j->end() && it->is_string()) _updateData.updateInfo = *it;
  if (auto it = j->find("downLoadPath"); it != j->end() && it->is_string()) _updateData.downLoadPath = *it;
  // An answer that isn't newer is still a success; it just shows no dialog.
  if (IsNewer(_updateData.ver, AppInfo::Version()))
    HostActivity::Current().IndirectShowDialog("Update " + _updateData.ver, _updateData.updateInfo, "Update", "Cancel",
                                               "UpdateDialog");
  return true;
}

UMeng& UMeng::Instance() {
  static UMeng instance;
  return instance;
}

void UMeng::Init() {
  std::string key = Settings::GetString("analyticsAppKey");
  Log::Info("analytics: started with an application key of ", key.size(), " characters, channel \"Google Play\"");
}

// Looks up with find, since operator[] would add an entry. SetMomentDone doesn't check this itself
// and logs on every call.
bool UMeng::CheckDone(const std::string& moment) const {
  auto it = _onceOptDict.find(moment);
  return it != _onceOptDict.end() && it->second;
}

void UMeng::SetMomentDone(const std::string& moment) {
  Log::Info("analytics: event '", moment, "'");
  _onceOptDict[moment] = true;
}

void MyAppflyer::Start() {
  std::string key = Settings::GetString("attributionDevKey");
  // Only the key's length goes to the log, not the key.
  Log::Info("attribution: developer key set (", key.size(),
            " characters), debug on, application id "
            "\"com.zembra.quillon\", started");
}

}  // namespace ib
