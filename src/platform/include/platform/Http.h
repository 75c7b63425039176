#pragma once
// Web requests for the game's online services (switches, logs, ranks).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ib {

/// What a GET gave. `ok` means the answer arrived whole with a 2xx status.
struct HttpResult {
  bool ok = false;
  long status = 0;         ///< HTTP status; 0 when no answer arrived
  std::string body;        ///< answer text (its first maxBodyBytes when cut)
  std::string error;       ///< transport error text, or why it is not ok; "" when ok
  bool truncated = false;  ///< the answer was longer than maxBodyBytes and was cut
};

/// Limits of one request. Times in milliseconds.
struct HttpOptions {
  long connectTimeoutMs = 10000;
  long timeoutMs = 30000;  ///< whole request, connect included
  size_t maxBodyBytes = 4 * 1024 * 1024;
  long maxRedirects = 5;
};

using HttpCallback = std::function<void(const HttpResult&)>;

/// Runs GET requests on one worker thread and hands each result to the frame
/// loop (MainThread::Post), so a frame never waits for the network. https is
/// verified against the system's certificates. Destroying the client cancels
/// what is still running (those completions never run) and joins the worker.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Starts a GET of `url` (escaped with EscapeUrl first); `done` runs later
  /// inside MainThread::RunFrameTasks, never inside this call.
  void Get(const std::string& url, HttpCallback done, const HttpOptions& options = {});
  /// Requests whose completion has not been posted to the frame loop yet.
  int InFlight() const;
  /// Cancels running requests and joins the worker; later Gets fail at once
  /// (their completion still comes on the frame loop).
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The game's shared client, started on first use.
class Http {
 public:
  static void Get(const std::string& url, HttpCallback done, const HttpOptions& options = {});
  static int InFlight();
  /// Joins the worker; the application calls it on the way out (it also
  /// happens at exit).
  static void Shutdown();
};

/// Percent-encodes what may not stand in a URL as it is: blanks, control
/// characters, bytes of non-ASCII characters and " < > \ ^ ` { | }. A "%"
/// that already starts an escape (%XX) is kept, so escaping twice changes
/// nothing; any other "%" becomes %25.
std::string EscapeUrl(std::string_view url);

}  // namespace ib
