// inkbridge-server: the reference web API the game talks to.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "HttpServer.h"

namespace {

const char* kUsage =
    "usage: inkbridge-server --db sqlite:FILE|postgresql://... [options]\n"
    "  --host H          address to listen on (default 127.0.0.1)\n"
    "  --port N          port to listen on (default 8080; 0: any free port)\n"
    "  --threads N       worker threads (default 8)\n"
    "  --rank-rows N     rows of each rank list (default 50)\n"
    "  --ab-path PATH    path of the A/B test request (default /api/testab.php)\n"
    "admin commands (with --db, instead of serving):\n"
    "  set KEY VALUE     switch.shop|switch.ad|switch.ad_interval|update.ver|update.info|update.path|\n"
    "                    ab.DEVICE_ID|ab.* (the A/B group a device, or every device, is told)\n"
    "  dump              print the stored records as JSON lines\n";

// The end pointer catches text after the digits ("80x" stops at x) and the test of *s refuses an
// empty string. A number too big for long is clamped by strtol, so the range check still refuses
// it. out is written only on success.
bool ParseNumber(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool KnownConfigKey(const std::string& k) {
  for (const char* known :
       {"switch.shop", "switch.ad", "switch.ad_interval", "update.ver", "update.info", "update.path"})
    if (k == known) return true;
  // rfind with position 0 is a prefix test. The length check refuses a bare "ab." with no device
  // after the dot, while "ab.*" passes.
  return k.rfind("ab.", 0) == 0 && k.size() > 3;
}

int Dump(ibserver::Store& store) {
  std::string error;
  std::vector<ibserver::LogRecord> logs;
  std::vector<ibserver::UserRow> users;
  std::vector<ibserver::NicknameRow> names;
  std::vector<ibserver::ProgressRow> progress;
  // Everything is read before the first line is printed, so a failed read leaves standard output
  // empty. The chain stops at the first failure, which keeps that failure's message in error.
  if (!store.Logs(logs, error) || !store.Users(users, error) || !store.Nicknames(names, error) ||
      !store.Progress(progress, error)) {
    std::fprintf(stderr, "inkbridge-server: %s\n", error.c_str());
    return 1;
  }
  using nlohmann::json;
  // The "table" member tells a reader which list a line belongs to. The json type sorts its keys,
  // so they come out alphabetically, not in the order written here.
  for (auto& l : logs)
    std::printf("%s\n", json({{"table", "log"},
                              {"device_id", l.deviceId},
                              {"record_key", l.recordKey},
                              {"log_id", l.logId},
                              {"ver", l.ver},
                              {"client_ab", l.clientAb},
                              {"log_type", l.logType},
                              {"fields", l.fields}})
                            .dump()
                            .c_str());
  for (auto& u : users)
    std::printf("%s\n",
                json({{"table", "user"}, {"device_id", u.deviceId}, {"nickname", u.nickname}, {"head_id", u.headId}})
                    .dump()
                    .c_str());
  for (auto& n : names)
    std::printf(
        "%s\n",
        json({{"table", "nickname"}, {"device_id", n.deviceId}, {"nickname", n.nickname}, {"head_id", n.headId}})
            .dump()
            .c_str());
  for (auto& p : progress)
    std::printf("%s\n",
                json({{"table", "progress"}, {"device_id", p.deviceId}, {"max_level", p.maxLevel}, {"score", p.score}})
                    .dump()
                    .c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db;
  ibserver::ServerOptions server;
  server.port = 8080;
  ibserver::ApiOptions api;
  std::vector<std::string> command;
  // Options and command words may be mixed in any order, and a repeated option keeps its last
  // value.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Guards every argv[++i] below. An option that ends the line without its value falls through
    // to the "--" branch, hence "or missing value" in that message.
    bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    } else if (a == "--db" && hasValue) {
      db = argv[++i];
    } else if (a == "--host" && hasValue) {
      server.host = argv[++i];
    } else if (a == "--port" && hasValue) {
      // The comma operator prints the message and then yields 2. Exit code 2 means a wrong command
      // line; 1 means that the work itself failed.
      if (!ParseNumber(argv[++i], 0, 65535, server.port)) return std::fprintf(stderr, "bad --port\n%s", kUsage), 2;
    } else if (a == "--threads" && hasValue) {
      if (!ParseNumber(argv[++i], 1, 256, server.threads)) return std::fprintf(stderr, "bad --threads\n%s", kUsage), 2;
    } else if (a == "--rank-rows" && hasValue) {
      if (!ParseNumber(argv[++i], 1, 1000, api.rankListLength))
        return std::fprintf(stderr, "bad --rank-rows\n%s", kUsage), 2;
    } else if (a == "--ab-path" && hasValue) {
      api.abTestPath = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "inkbridge-server: unknown option or missing value '%s'\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      command.push_back(a);
    }
  }
  if (db.empty()) return std::fprintf(stderr, "inkbridge-server: --db is required\n%s", kUsage), 2;

  std::string error;
  // The store is declared before the handler and the HTTP server, so it is destroyed after both.
  auto store = ibserver::OpenStore(db, error);
  if (!store) {
    std::fprintf(stderr, "inkbridge-server: cannot open the database: %s\n", error.c_str());
    return 1;
  }
  if (!command.empty()) {
    if (command[0] == "dump" && command.size() == 1) return Dump(*store);
    // The key is checked here, so a mistyped name ends as a bad command and is not stored.
    if (command[0] == "set" && command.size() == 3 && KnownConfigKey(command[1])) {
      if (store->SetConfig(command[1], command[2], error)) return 0;
      std::fprintf(stderr, "inkbridge-server: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "inkbridge-server: bad command\n%s", kUsage);
    return 2;
  }

  // Signals are taken on this thread only, so that stopping is an ordinary call.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit the signal mask, so this must come before Start. Otherwise a stop signal
  // could be delivered to another thread and end the process without Stop. A signal that arrives
  // during startup stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, writing to a connection the client has closed would kill the whole process; now
  // the write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);

  ibserver::Api handler(*store, api);
  ibserver::HttpServer http(handler);
  if (!http.Start(server, error)) {
    std::fprintf(stderr, "inkbridge-server: %s\n", error.c_str());
    return 1;
  }
  // The port is asked from the server because with --port 0 the number in the options is not the
  // one in use.
  std::printf("listening on %s:%d\n", server.host.c_str(), http.port());
  // Standard output is block-buffered when it goes to a pipe or file, and this thread is about to
  // wait. Without the flush a script waiting for the line might not see it until shutdown.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stopSignals, &sig);
  http.Stop();
  return 0;
}
