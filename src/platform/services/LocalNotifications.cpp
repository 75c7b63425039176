// The desktop's notification service: a schedule file in the data folder.
#include "platform/LocalNotifications.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/AppInfo.h"
#include "platform/Json.h"
#include "platform/Log.h"

namespace ib {

namespace {

namespace fs = std::filesystem;

// Held by each public call that touches the file from its read to its write, so two calls cannot
// both start from the same list and lose one change. Read and Write expect it held and do not take
// it: a std::mutex cannot be locked twice by one thread.
std::mutex gLock;
// Null means the system clock.
int64_t (*gClock)() = nullptr;

std::string File() { return AppInfo::DataPath() + "/notifications.json"; }

// A file that cannot be read is logged and read as an empty schedule.
std::vector<LocalNotification> Read() {
  std::vector<LocalNotification> out;
  std::ifstream in(File(), std::ios::binary);
  if (!in) return out;
  std::ostringstream s;
  s << in.rdbuf();
  auto j = JsonParse(s.str(), File());
  if (!j) return out;
  // The object test comes first because indexing a JSON array by name throws. A missing "pending"
  // becomes null here and fails the array test.
  if (!j->is_object() || !(*j)["pending"].is_array()) {
    Log::Error("notifications: ", File(), " has no 'pending' list; read as empty");
    return out;
  }
  for (const Json& e : (*j)["pending"]) {
    // The null default makes a missing field fail its type test instead of throwing.
    if (!e.is_object() || !e.value("id", Json()).is_number_integer() ||
        !e.value("fireAt", Json()).is_number_integer() || !e.value("title", Json()).is_string() ||
        !e.value("message", Json()).is_string()) {
      Log::Error("notifications: ", File(), ": an entry without id, fireAt, title and message is left out");
      continue;
    }
    out.push_back({e["id"].get<int>(), e["fireAt"].get<int64_t>(), e["title"].get<std::string>(),
                   e["message"].get<std::string>()});
  }
  // Stable, so entries due at the same millisecond keep their order in the file.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.fireAt < b.fireAt; });
  return out;
}

void Write(const std::vector<LocalNotification>& list) {
  OrderedJson pending = OrderedJson::array();
  for (const auto& n : list)
    pending.push_back({{"id", n.id}, {"fireAt", n.fireAt}, {"title", n.title}, {"message", n.message}});
  OrderedJson doc = {{"pending", pending}};
  // Written beside and renamed: a crash leaves the old schedule or the new one.
  std::string file = File(), tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << doc.dump(1) << "\n";
    // Flushing brings out a full disk here, before the rename, while the old schedule is still in
    // place.
    if (!out.flush()) {
      Log::Error("notifications: cannot write ", tmp);
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) Log::Error("notifications: cannot replace ", file, ": ", ec.message());
}

}  // namespace

int64_t LocalNotifications::NowMs() {
  if (gClock) return gClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void LocalNotifications::SetClock(int64_t (*nowMs)()) { gClock = nowMs; }

// An id has at most one pending entry after this: sending id 7 again replaces its time and texts.
void LocalNotifications::SendNotification(int id, int64_t delayMs, const std::string& title,
                                          const std::string& message) {
  std::lock_guard<std::mutex> g(gLock);
  auto list = Read();
  std::erase_if(list, [id](auto& n) { return n.id == id; });
  // A negative delay counts as 0, which makes the entry due at once.
  list.push_back({id, NowMs() + std::max<int64_t>(delayMs, 0), title, message});
  Write(list);
}

void LocalNotifications::CancelNotification(int id) {
  std::lock_guard<std::mutex> g(gLock);
  auto list = Read();
  // The file is rewritten only when an entry was removed.
  if (std::erase_if(list, [id](auto& n) { return n.id == id; })) Write(list);
}

void LocalNotifications::ClearShowedNotifications() {}

std::vector<LocalNotification> LocalNotifications::Pending() {
  std::lock_guard<std::mutex> g(gLock);
  return Read();
}

std::vector<LocalNotification> LocalNotifications::TakeDue() {
  std::lock_guard<std::mutex> g(gLock);
  auto list = Read();
  int64_t now = NowMs();
  std::vector<LocalNotification> due, left;
  // One clock reading serves the whole list, and an entry due exactly now is taken: at 5000,
  // entries for 4000 and 5000 go out and 5001 stays.
  for (auto& n : list) (n.fireAt <= now ? due : left).push_back(n);
  // Saved without the due entries before they are returned, so the next call does not find them
  // again once the write succeeds.
  if (!due.empty()) Write(left);
  return due;
}

}  // namespace ib
