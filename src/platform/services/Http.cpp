#include "platform/Http.h"

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "../backends/LoadBackend.h"
#include "HttpBackend.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace ib {
namespace {

void Deliver(HttpCallback done, HttpResult result) {
  if (!done) return;
  MainThread::Post([done = std::move(done), result = std::move(result)] { done(result); });
}

// The libcurl worker, from its library loaded at the first client; null
// (logged) when the library is missing.
HttpWorker* NewWorker() {
  static void* entry = []() -> void* {
    std::string error;
    void* lib = backends::Open(IB_HTTP_BACKEND, IB_HTTP_BACKEND_NAME, error);
    if (!lib) {
      Log::Error("web: cannot load the web library ", IB_HTTP_BACKEND_NAME, ": ", error);
      return nullptr;
    }
    void* e = dlsym(lib, "ib_http_worker");
    if (!e) Log::Error("web: the web library has no entry point: ", dlerror());
    return e;
  }();
  if (!entry) return nullptr;
  static const std::string agent = "inkbridge/" + AppInfo::Version();
  return reinterpret_cast<HttpWorker* (*)(const char*)>(entry)(agent.c_str());
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string EscapeUrl(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size() + 16);
  for (size_t i = 0; i < url.size(); ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    if (c == '%') {
      bool escape = i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]);
      out += escape ? "%" : "%25";
    } else if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct HttpClient::Impl {
  std::unique_ptr<HttpWorker> worker{NewWorker()};
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::Get(const std::string& url, HttpCallback done, const HttpOptions& options) {
  if (HttpWorker* w = impl_->worker.get()) {
    // The worker runs `finished` on its own thread; the answer goes to the frame loop.
    HttpFinished finished;
    if (done) finished = [done](HttpResult r) { Deliver(done, std::move(r)); };
    if (w->Get(EscapeUrl(url), options, std::move(finished))) return;
  }
  HttpResult refused;
  refused.error = impl_->worker ? "web requests are shut down" : "no web library";
  Log::Warning("GET ", url, " refused: ", refused.error);
  Deliver(std::move(done), std::move(refused));
}

int HttpClient::InFlight() const { return impl_->worker ? impl_->worker->InFlight() : 0; }

void HttpClient::Shutdown() {
  if (impl_->worker) impl_->worker->Stop();
}

namespace {
std::atomic<bool> sharedMade{false};

HttpClient& Shared() {
  // The frame-loop queue must outlive the client, whose worker may still post
  // to it while statics are torn down at exit: touch it first so that it is
  // destroyed last.
  MainThread::RemovePoller(-1);
  static HttpClient client;
  sharedMade = true;
  return client;
}
}  // namespace

void Http::Get(const std::string& url, HttpCallback done, const HttpOptions& options) {
  Shared().Get(url, std::move(done), options);
}

int Http::InFlight() { return sharedMade ? Shared().InFlight() : 0; }

void Http::Shutdown() {
  if (sharedMade) Shared().Shutdown();
}

}  // namespace ib
