/*
 * Writes log lines to stderr, an optional file and registered sinks, all kept in one state guarded
 * by a mutex. The stderr level filters stderr alone; the file and the sinks get every line.
 * LogCapture is a sink that records lines for as long as it lives, to be searched or counted.
 */
#include "platform/Log.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace ib {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream file;
  LogLevel stderrLevel = LogLevel::Info;
  std::map<int, std::function<void(LogLevel, const std::string&)>> sinks;
  int nextId = 1;
};

LogState& State() {
  static LogState s;
  return s;
}

const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::Write(LogLevel level, const std::string& text) {
  LogState& s = State();
  std::vector<std::function<void(LogLevel, const std::string&)>> sinks;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string line = std::string("[") + LevelName(level) + "] " + text + "\n";
    if (level >= s.stderrLevel) std::fputs(line.c_str(), stderr);
    if (s.file.is_open()) {
      std::time_t now = std::time(nullptr);
      char stamp[32];
      // The stamp takes 20 characters and a terminator, 21 of the 32 bytes.
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", std::localtime(&now));
      s.file << stamp << line;
      s.file.flush();
    }
    // Copied so that they can be called after the lock is released: the mutex is not recursive, so
    // a sink that logs or removes a sink would deadlock under it.
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  for (auto& sink : sinks) sink(level, text);
}

void Log::SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  // An empty path just closes the current file and ends file logging.
  if (!path.empty()) {
    s.file.open(path, std::ios::app);
    if (!s.file.is_open()) std::fprintf(stderr, "[warning] cannot open log file %s\n", path.c_str());
  }
}

void Log::SetStderrLevel(LogLevel level) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().stderrLevel = level;
}

int Log::AddSink(std::function<void(LogLevel, const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(State().mutex);
  int id = State().nextId++;
  State().sinks[id] = std::move(sink);
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().sinks.erase(id);
}

LogCapture::LogCapture() {
  // The sink captures this, so the object must stay at one address until its destructor removes
  // the sink.
  id_ = Log::AddSink([this](LogLevel l, const std::string& t) {
    lines_.push_back({l, t});
    text_ += t;
    text_ += '\n';
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(id_); }

bool LogCapture::Has(LogLevel level, const std::string& part) const {
  for (const Line& l : lines_)
    if (l.level >= level && l.text.find(part) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const Line& l : lines_) n += l.level >= level ? 1 : 0;
  return n;
}

}  // namespace ib
