// The game against the reference web API, both as they ship: the server on a
// free 127.0.0.1 port over a fresh database, the game headless pointed at it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TestDatabase.h"

// Runs the server and the headless game as child processes and judges them by what they leave
// behind: rows in the store, unsent records in the spool files, and lines in the game's log. Each
// test gets a fresh database for its backend. The server has to be started before its Url is used,
// because the port is known only once the server has printed it. Game runs then share one player
// directory, so a later run finds what an earlier one kept, and Dump reads the rows back through
// the server's own command line.
extern char** environ;

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Runs a command line through the shell; its exit code and what it printed.
std::pair<int, std::string> Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = ::pclose(p);
  // A shell that did not exit normally gives -1, which matches none of the expected codes.
  // Otherwise the command's own code passes through, such as the 1 of a lost level.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// inkbridge-server in a process of its own, on a port it picks.
class ServerProcess {
 public:
  // Blocks until the server has printed its first line, so on true the port is known. A running
  // server must be stopped first, since pid_ is overwritten here.
  bool Start(const std::string& db) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end becomes the child's standard output, which is how the port line gets back to
    // this process.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {IB_SERVER_EXE, "--db", db, "--port", "0", "--threads", "4"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn. The null
    // pointer ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, IB_SERVER_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) return ::close(fds[0]), false;
    // The first line tells the port: "listening on 127.0.0.1:PORT".
    std::string line;
    // The parent's write end is closed by now, so if the server dies early the read sees the end
    // of the pipe and the loop ends instead of hanging.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    size_t colon = line.rfind(':');
    // rfind from position 0 can match only at the very start, so this is a prefix test. An empty
    // or different first line stops the child and fails the start.
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return Stop(), false;
    port_ = std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
  }
  // Waits for the process to end, so it no longer runs when a test goes on to start another server
  // over the same database. A repeated call, as from the destructor, finds -1 and does nothing.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~ServerProcess() { Stop(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// What the store holds, one JSON object a row, from the server's own dump command.
std::vector<Json> Dump(const std::string& db) {
  auto [code, out] = Shell(std::string(IB_SERVER_EXE) + " --db '" + db + "' dump");
  EXPECT_EQ(code, 0) << out;
  std::vector<Json> rows;
  std::istringstream lines(out);
  // A line that is not valid JSON makes parse throw, which fails the test.
  for (std::string line; std::getline(lines, line);) rows.push_back(Json::parse(line));
  return rows;
}

// An empty logType or fieldText switches that filter off. The table is compared first, so log_type
// is looked up only in rows of the wanted table; pass the filters only for tables that have those
// columns, since a const lookup needs the key to exist.
size_t Count(const std::vector<Json>& rows, const std::string& table, const std::string& logType = "",
             const std::string& fieldText = "") {
  size_t n = 0;
  for (const Json& r : rows)
    if (r["table"] == table && (logType.empty() || r["log_type"] == logType) &&
        (fieldText.empty() || r["fields"].get<std::string>().find(fieldText) != std::string::npos))
      ++n;
  return n;
}

class Online : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    db_ = ib::test::FreshDatabase(GetParam(), tmp_.path(), error);
    ASSERT_FALSE(db_.empty()) << error;
    fs::create_directories(player_);
    // A stroke in world positions from (-0.8, 6) to (0, 6) over frames 1 to 4. Runs of the first
    // level with it are expected to lose and exit with 1.
    std::ofstream(tmp_ / "loss.txt") << "1 down -0.8 6\n2 move -0.4 6\n3 move 0 6\n4 up 0 6\n";
  }

  // One headless game run against `host` ("" = offline) with player data kept between runs.
  int Game(const std::string& args, const std::string& host) {
    // The output is appended to one file in the temporary directory, so only the exit code comes
    // back. The / binds tighter than +, so the path is joined first.
    std::string cmd = std::string(IB_GAME_EXE) + " --headless --data-dir " + player_ + " --set apiHost=" + host + " " +
                      args + " >>" + tmp_ / "game.out" + " 2>&1";
    return Shell(cmd).first;
  }

  // A missing file and a file without any record both give "", so an empty result means nothing is
  // waiting to be sent.
  std::string Spool(const std::string& name) {
    std::ifstream f(player_ + "/gamelog_" + name + ".txt");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return s.find("&log_type") == std::string::npos ? "" : s;
  }

  std::string Log() {
    std::ifstream f(player_ + "/inkbridge.log");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  // Must stay above player_, whose initialiser uses it: members are initialised in the order they
  // are declared.
  ib::test::TempDir tmp_{"ib-online"};
  std::string player_ = tmp_ / "player";
  std::string db_;
};

TEST_P(Online, AWinAndALossReachTheStoreAndOfflineRecordsFollowOnceLater) {
  ServerProcess server;
  ASSERT_TRUE(server.Start(db_)) << "the server did not start over " << db_;
  EXPECT_EQ(Game("--play 0 0 --solve", server.Url()), 0) << Log();
  EXPECT_EQ(Game("--play 0 0 --input " + tmp_ / "loss.txt", server.Url()), 1) << Log();

  auto rows = Dump(db_);
  // Registered once, anonymously; no progress yet below the rank level (3).
  EXPECT_EQ(Count(rows, "user"), 1u);
  EXPECT_EQ(Count(rows, "progress"), 0u);
  EXPECT_EQ(Count(rows, "log", "login"), 2u);
  EXPECT_EQ(Count(rows, "log", "setting"), 2u);
  // Comparing with the unfiltered count shows that every stage record is of level 0, without
  // fixing how many there are.
  EXPECT_EQ(Count(rows, "log", "stage", "level=0&"), Count(rows, "log", "stage"));
  EXPECT_EQ(Count(rows, "log", "stage", "&is_win=True&log=WIN&"), 1u);
  EXPECT_EQ(Count(rows, "log", "item"), 0u) << "no coin, idea or item changed";
  EXPECT_EQ(Count(rows, "log", "stage", "&log=FALLDOWN&"), 1u);
  EXPECT_GE(Count(rows, "log", "stage", "&log=ENTER&"), 2u);
  for (const char* spool : {"stage", "login", "setting"}) EXPECT_EQ(Spool(spool), "") << spool << " left unsent";

  // A win of the third level reaches the rank level: the progress is ranked.
  EXPECT_EQ(Game("--play 0 2 --solve", server.Url()), 0) << Log();
  rows = Dump(db_);
  ASSERT_EQ(Count(rows, "progress"), 1u);
  for (const Json& r : rows) {
    if (r["table"] == "user") {
      EXPECT_EQ(r["nickname"], "Anonymity");
    }
    if (r["table"] != "progress") continue;
    // The command line counts levels from 0 and max_level from 1, so level 2 is stored as 3.
    EXPECT_EQ(r["max_level"], 3);
    EXPECT_GT(r["score"].get<int>(), 0);
  }

  // The server goes away: the game plays on and keeps its records.
  server.Stop();
  // Stop leaves port_ as it was, so the game is pointed at the address where the server used to
  // listen.
  EXPECT_EQ(Game("--play 0 0 --input " + tmp_ / "loss.txt", server.Url()), 1) << Log();
  EXPECT_NE(Spool("stage").find("&log=FALLDOWN&"), std::string::npos);
  EXPECT_NE(Spool("login"), "");

  // Back online: the next runs send what waited, once.
  ASSERT_TRUE(server.Start(db_));
  EXPECT_EQ(Game("--frames 30", server.Url()), 0);
  // The second run would show up any record that the first one sent but did not clear.
  EXPECT_EQ(Game("--frames 30", server.Url()), 0);
  rows = Dump(db_);
  // One loss was sent online at the start and one waited in the spool.
  EXPECT_EQ(Count(rows, "log", "stage", "&log=FALLDOWN&"), 2u);
  // One login for each of the six runs: two at first, the third level, the offline one and the two
  // just made.
  EXPECT_EQ(Count(rows, "log", "login"), 6u);
  EXPECT_EQ(Spool("stage"), "");
  std::set<std::string> keys;
  for (const Json& r : rows)
    if (r["table"] == "log") {
      // insert reports false for a pair of device and record key already seen, so a record stored
      // twice fails here.
      EXPECT_TRUE(keys.insert(r["device_id"].get<std::string>() + r["record_key"].get<std::string>()).second);
    }
}

TEST_P(Online, SwitchesAndANewerVersionSetOnTheServerReachTheGame) {
  for (auto [key, value] : {std::pair{"switch.ad", "0"},
                            {"switch.ad_interval", "90"},
                            {"update.ver", "9.0"},
                            {"update.info", "New levels"},
                            {"ab.*", "2"}}) {
    // The settings are in the database before the server starts. The value is quoted because "New
    // levels" holds a space.
    auto [code, out] = Shell(std::string(IB_SERVER_EXE) + " --db '" + db_ + "' set " + key + " '" + value + "'");
    ASSERT_EQ(code, 0) << out;
  }
  ServerProcess server;
  ASSERT_TRUE(server.Start(db_));
  EXPECT_EQ(Game("--frames 60", server.Url()), 0);
  std::string log = Log();
  // shop was not set above, so its 1 is the value without a setting; the other two are the ones
  // just stored.
  EXPECT_NE(log.find("function switches: shop=1 ad=0 ad_interval=90"), std::string::npos) << log;
  EXPECT_NE(log.find(R"(host: IndirectShowDialog "Update 9.0", "New levels", "Update", "Cancel", )"
                     R"("UpdateDialog")"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Request Php TestABType = 2"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Backends, Online, ::testing::ValuesIn(ib::test::TestBackends()),
                         [](const auto& info) { return info.param; });

}  // namespace
