#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace ib {
namespace {

struct Transfer {
  std::string url;
  HttpCallback done;
  HttpOptions options;
  HttpResult result;
  CURL* easy = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  size_t room = t->options.maxBodyBytes - std::min(t->options.maxBodyBytes, t->result.body.size());
  if (n > room) {
    t->result.body.append(data, room);
    t->result.truncated = true;
    return 0;  // stops the transfer: the rest would only be thrown away
  }
  t->result.body.append(data, n);
  return n;
}

void Deliver(std::unique_ptr<Transfer> t) {
  if (!t->done) return;
  MainThread::Post([done = std::move(t->done), result = std::move(t->result)] { done(result); });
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
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> queued;
  bool stopping = false;
  std::atomic<int> inFlight{0};
  CURLM* multi = nullptr;
  std::thread worker;

  Impl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    worker = std::thread([this] { Run(); });
  }

  ~Impl() { Stop(); }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
      stopping = true;
      curl_multi_wakeup(multi);
    }
    worker.join();
    std::lock_guard<std::mutex> lock(mutex);
    curl_multi_cleanup(multi);
    multi = nullptr;
    // Requests that never reached the worker are dropped like running ones.
    inFlight -= static_cast<int>(queued.size());
    queued.clear();
  }

  void Start(Transfer* t) {
    CURL* e = curl_easy_init();
    t->easy = e;
    std::string escaped = EscapeUrl(t->url);
    static const std::string agent = "inkbridge/" + AppInfo::Version();
    curl_easy_setopt(e, CURLOPT_URL, escaped.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t->options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t->options.timeoutMs);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, t->options.maxRedirects);
    // Nothing but the web: a redirect to file:// or elsewhere is refused.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_multi_add_handle(multi, e);
  }

  void Finish(std::unique_ptr<Transfer> t, CURLcode code) {
    HttpResult& r = t->result;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (r.truncated) {
      r.error = "answer longer than " + std::to_string(t->options.maxBodyBytes) + " bytes; cut there";
    } else if (code != CURLE_OK) {
      r.error = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
    } else if (r.status < 200 || r.status > 299) {
      r.error = "HTTP status " + std::to_string(r.status);
    } else {
      r.ok = true;
    }
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    Deliver(std::move(t));
    --inFlight;
  }

  void Run() {
    std::unordered_map<Transfer*, std::unique_ptr<Transfer>> running;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> fresh;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) break;
        fresh.swap(queued);
      }
      for (auto& t : fresh) {
        Start(t.get());
        running[t.get()] = std::move(t);
      }
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        CURLcode code = msg->data.result;
        auto it = running.find(raw);
        if (it == running.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        Finish(std::move(t), code);
      }
      // Sleeps until a socket is ready, curl wants a timer, or Get/Stop wakes it.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [raw, t] : running) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
      --inFlight;
    }
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::Get(const std::string& url, HttpCallback done, const HttpOptions& options) {
  auto t = std::make_unique<Transfer>();
  t->url = url;
  t->done = std::move(done);
  t->options = options;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->stopping) {
      ++impl_->inFlight;
      impl_->queued.push_back(std::move(t));
      curl_multi_wakeup(impl_->multi);
    }
  }
  if (t) {
    t->result.error = "web requests are shut down";
    Log::Warning("GET ", url, " refused: web requests are shut down");
    Deliver(std::move(t));
  }
}

int HttpClient::InFlight() const { return impl_->inFlight.load(); }

void HttpClient::Shutdown() { impl_->Stop(); }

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
