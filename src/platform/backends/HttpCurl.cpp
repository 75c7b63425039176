// GET requests over libcurl on one worker thread: the library the game loads
// on its first web request (see services/HttpBackend.h).
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "HttpBackend.h"

namespace ib {
namespace {

// One request from Get to its answer. Ownership passes from queued to Run's map, then to Finish
// and Deliver. Meanwhile curl holds the raw pointer and the address of errorText, so the object
// must not move or die before its easy handle is cleaned up.
struct Transfer {
  std::string url;  // escaped
  HttpFinished done;
  HttpOptions options;
  HttpResult result;
  CURL* easy = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
};

// Returning fewer bytes than offered makes curl fail the transfer. The min keeps the unsigned
// subtraction from wrapping. With maxBodyBytes 10, 8 bytes stored and 5 arriving, room is 2: two
// are kept and truncated is set. A body of exactly 10 passes whole.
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

// Runs on the worker thread, so a slow callback holds up the other transfers.
void Deliver(std::unique_ptr<Transfer> t) {
  if (t->done) t->done(std::move(t->result));
}

class CurlWorker : public HttpWorker {
 public:
  // Guards queued and stopping, and keeps a wakeup in Get from meeting a multi handle that Stop
  // has freed.
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> queued;
  bool stopping = false;
  // Rises when Get accepts a request and falls after its callback has returned, or when the
  // request is dropped.
  std::atomic<int> inFlight{0};
  CURLM* multi = nullptr;
  std::thread worker;
  const std::string agent;

  explicit CurlWorker(std::string agentText) : agent(std::move(agentText)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    worker = std::thread([this] { Run(); });
  }

  ~CurlWorker() override { Stop(); }

  bool Get(std::string escapedUrl, const HttpOptions& options, HttpFinished done) override {
    auto t = std::make_unique<Transfer>();
    t->url = std::move(escapedUrl);
    t->done = std::move(done);
    t->options = options;
    std::lock_guard<std::mutex> lock(mutex);
    // Once stopping is set the request is refused, and done is never called for it.
    if (stopping) return false;
    ++inFlight;
    queued.push_back(std::move(t));
    curl_multi_wakeup(multi);
    return true;
  }

  int InFlight() const override { return inFlight.load(); }

  // Must not be called from a done callback: that runs on the worker, which cannot join itself.
  // Later calls return at once.
  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
      stopping = true;
      curl_multi_wakeup(multi);
    }
    // Joined without the lock, because Run takes the mutex to see stopping.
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
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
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
    // Lets Run get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_multi_add_handle(multi, e);
  }

  void Finish(std::unique_ptr<Transfer> t, CURLcode code) {
    HttpResult& r = t->result;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested first, because the cut itself reaches here as a curl write error.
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
        // Copied now, since msg is no longer valid once Finish removes the handle.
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
    // Transfers still running at a stop are dropped without calling done.
    for (auto& [raw, t] : running) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
      --inFlight;
    }
  }
};

}  // namespace
}  // namespace ib

// C linkage keeps the exported name plain for a lookup by name. The caller owns the worker.
extern "C" ib::HttpWorker* ib_http_worker(const char* agent) { return new ib::CurlWorker(agent); }
