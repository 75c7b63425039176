#pragma once
// Engine log: info, warning and error lines to stderr and to a log file.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ib {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  template <class... A>
  static void Info(const A&... a) {
    Write(LogLevel::Info, Join(a...));
  }
  template <class... A>
  static void Warning(const A&... a) {
    Write(LogLevel::Warning, Join(a...));
  }
  template <class... A>
  static void Error(const A&... a) {
    Write(LogLevel::Error, Join(a...));
  }

  static void Write(LogLevel level, const std::string& text);
  /// Appends every later line to this file too (the data folder's log); "" stops.
  static void SetFile(const std::string& path);
  /// Lines below this level are not printed to stderr (they still reach sinks and the file).
  static void SetStderrLevel(LogLevel level);
  /// An extra receiver of every line; tests use it to check what was logged. Returns an id.
  static int AddSink(std::function<void(LogLevel, const std::string&)> sink);
  static void RemoveSink(int id);

 private:
  template <class... A>
  static std::string Join(const A&... a) {
    std::ostringstream s;
    (s << ... << a);
    return s.str();
  }
};

/// Collects log lines while alive; for tests that expect an error to be logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  /// True when a line at `level` or above contains `part`.
  bool Has(LogLevel level, const std::string& part) const;
  int Count(LogLevel level) const;
  const std::string& Text() const { return text_; }

 private:
  int id_;
  std::string text_;
  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> lines_;
};

}  // namespace ib
