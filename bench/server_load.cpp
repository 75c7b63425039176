// Load on the reference web API over loopback: concurrent clients upload log
// records (some sent twice, as a game does after a lost answer), then store
// progress and ask for the rank lists. Reports requests per second and
// latencies, and fails unless every acknowledged record is stored exactly once.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
  std::vector<double> ms;
  double seconds = 0;
  void Report(const char* name) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("%-22s %7zu requests  %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", name, ms.size(),
                ms.size() / seconds, at(0.50), at(0.99), ms.empty() ? 0.0 : ms.back());
  }
};

// Runs `perClient(client, i)` `count` times spread over `clients` threads; each returns the path to GET.
template <class F>
Phase Load(int port, int clients, int count, F path, std::atomic<int>& failures) {
  Phase phase;
  std::vector<std::vector<double>> lat(clients);
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_url_encode(false);
      client.set_tcp_nodelay(true);
      for (int i = c; i < count; i += clients) {
        std::string p = path(c, i);
        auto t0 = Clock::now();
        auto res = client.Get(p.c_str());
        lat[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!res || res->status != 200) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& l : lat) phase.ms.insert(phase.ms.end(), l.begin(), l.end());
  return phase;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db = argc > 1 ? argv[1] : "";
  const int clients = 50, records = 20000, players = 1000, rankQueries = 2000;
  if (db.empty()) {
    std::fprintf(stderr, "usage: server_load DATABASE (sqlite:FILE or postgresql://...)\n");
    return 2;
  }
  std::string error;
  auto store = ibserver::OpenStore(db, error);
  if (!store) return std::fprintf(stderr, "server_load: %s\n", error.c_str()), 1;
  ibserver::Api api(*store);
  ibserver::HttpServer http(api);
  if (!http.Start({"127.0.0.1", 0, clients + 14}, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;

  // A watchdog: the run stops by itself whatever happens.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(300));
    std::fprintf(stderr, "server_load: gave up after 300 s\n");
    std::_Exit(1);
  }).detach();

  std::atomic<int> failures{0};
  // Every 20th upload repeats the one before it (same record id, new log id).
  auto logPath = [clients](int, int i) {
    int record = (i % 20 == 19) ? i - 1 : i;
    char rec[17];
    std::snprintf(rec, sizeof rec, "%016x", record);
    return "/api/log.php?device_id=load" + std::to_string(record % clients) + "&ver=0.1.0&log_id=" + std::to_string(i) +
           "&client_ab=0&timezonehours=0&timezoneminutes=0&log_type=stage&level=" + std::to_string(i % 300) +
           "&line_count=2&sum_length=4.5&first_time=1.25&const_time=9.5&is_win=True&log=WIN"
           "&create_time=2026-12-24%2010:11:12&star_count=3&item_state=1/1&fps=59&click_hint=False"
           "&hint_create=False&rec_id=" +
           rec;
  };
  Phase logs = Load(http.port(), clients, records, logPath, failures);
  Phase progress = Load(
      http.port(), clients, players,
      [](int, int i) {
        return "/api/rankinfo.php?operate_type=SetRankInfo&device_id=player" + std::to_string(i) +
               "&max_level=" + std::to_string(i % 90) + "&score=" + std::to_string((i * 7919) % 100000);
      },
      failures);
  Phase ranks = Load(
      http.port(), clients, rankQueries,
      [](int, int i) {
        return "/api/rankinfo.php?operate_type=GetRankInfo&device_id=player" + std::to_string(i % players);
      },
      failures);
  http.Stop();

  std::printf("database %s\n", db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL");
  logs.Report("log uploads");
  progress.Report("progress uploads");
  ranks.Report("rank list queries");

  // Every acknowledged upload is stored, repeats once.
  std::vector<ibserver::LogRecord> stored;
  if (!store->Logs(stored, error)) return std::fprintf(stderr, "server_load: %s\n", error.c_str()), 1;
  std::set<std::string> keys;
  for (auto& r : stored) keys.insert(r.deviceId + "/" + r.recordKey);
  const size_t expected = records - records / 20;
  std::printf("records stored %zu (distinct %zu, expected %zu), failed requests %d\n", stored.size(), keys.size(),
              expected, failures.load());
  bool ok = failures == 0 && stored.size() == expected && keys.size() == expected;
  std::printf("%s\n", ok ? "every acknowledged record stored exactly once" : "MISMATCH");
  return ok ? 0 : 1;
}
