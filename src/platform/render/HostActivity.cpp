// The desktop host: its vibration is a log line and a shake of the window.
#include "platform/HostActivity.h"

#include <algorithm>

#include "platform/Display.h"
#include "platform/Log.h"

namespace ib {

namespace {

std::unique_ptr<HostActivity>& Slot() {
  static std::unique_ptr<HostActivity> host;
  return host;
}

}  // namespace

void HostActivity::StartShock(int64_t time) {
  Log::Info("host: StartShock ", time);
  // A phone buzzes for `time` milliseconds; a picture needs longer to be seen.
  float seconds = 0.15f + static_cast<float>(std::clamp<int64_t>(time, 0, 1000)) / 200.0f;
  Display::Shake(seconds, 6);
}

void HostActivity::IndirectShowDialog(const std::string& title, const std::string& message, const std::string& confirm,
                                      const std::string& cancel, const std::string& tag) {
  Log::Info("host: IndirectShowDialog \"", title, "\", \"", message, "\", \"", confirm, "\", \"", cancel, "\", \"", tag,
            "\"");
}
void HostActivity::DoEvaluation() { Log::Info("host: DoEvaluation"); }

HostActivity& HostActivity::Current() {
  static HostActivity desktop;
  return Slot() ? *Slot() : desktop;
}

void HostActivity::Set(std::unique_ptr<HostActivity> host) { Slot() = std::move(host); }

}  // namespace ib
