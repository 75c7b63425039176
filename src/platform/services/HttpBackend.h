#pragma once
// The web transfers live in a library of their own (backends/HttpCurl.cpp),
// loaded by the first web client: a run that asks nothing of the web never
// loads libcurl and the many libraries it needs. It links nothing of ours;
// what crosses is the plain records of platform/Http.h.
#include <functional>
#include <string>

#include "platform/Http.h"

namespace ib {

/// Runs on the worker's thread when a transfer ends (not for cancelled ones).
using HttpFinished = std::function<void(HttpResult)>;

/// GET requests on one worker thread of its own.
class HttpWorker {
 public:
  virtual ~HttpWorker() = default;
  /// Queues a GET of an already escaped URL; false once stopped.
  virtual bool Get(std::string escapedUrl, const HttpOptions& options, HttpFinished done) = 0;
  /// Requests whose `done` has not run yet.
  virtual int InFlight() const = 0;
  /// Cancels running requests (their `done` never runs) and joins the thread.
  virtual void Stop() = 0;
};

}  // namespace ib

/// The backend library's one entry point: a new worker sending `agent` as its user agent.
extern "C" ib::HttpWorker* ib_http_worker(const char* agent);
