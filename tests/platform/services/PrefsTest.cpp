/*
 * Tests the preference store against real SQLite files in temporary folders. PlayerPrefs is one
 * static store, so a test opens it on a path and closes it before another file takes its place;
 * the fixture does this around each of its tests. Values are read back through the store, after
 * reopening it, or through a second SQLite connection that sees only what was committed. The later
 * tests make things go wrong: damaged files, a folder that does not exist, refused writes and a
 * process killed while it writes.
 */
#include "platform/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "common/TempDir.h"
#include "platform/Log.h"

namespace ib {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// TearDown closes the store before dir_ is destroyed, so the file is not in use when its folder
// goes. dir_ must stay declared before db_, whose initialiser uses it.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::Open(db_); }
  void TearDown() override { PlayerPrefs::Close(); }
  // Closing first makes the reads that follow come from the file and not from what the earlier
  // session held in memory.
  void Reopen() {
    PlayerPrefs::Close();
    PlayerPrefs::Open(db_);
  }
  TempDir dir_;
  std::string db_ = dir_ / "prefs.db";
};

// One value to store: kind says which of i, f and s counts, and the other two are just filled in.
struct RoundTrip {
  const char* name;
  std::string key;
  enum Kind { Int, Float, String } kind;
  int32_t i;
  float f;
  std::string s;
};
RoundTrip I(const char* name, std::string key, int32_t v) { return {name, std::move(key), RoundTrip::Int, v, 0, ""}; }
RoundTrip F(const char* name, std::string key, float v) { return {name, std::move(key), RoundTrip::Float, 0, v, ""}; }
RoundTrip S(const char* name, std::string key, std::string v) {
  return {name, std::move(key), RoundTrip::String, 0, 0, std::move(v)};
}

TEST_F(PlayerPrefsTest, EachTypeRoundTripsAndSurvivesReopen) {
  const RoundTrip cases[] = {
      I("int", "coin", 125),
      I("negative int", "testABKey", -1),
      I("int min", "lo", INT32_MIN),
      I("int max", "hi", INT32_MAX),
      F("float", "offsetdeflection", 0.1f),
      F("float negative", "offsetx", -3.75e-3f),
      F("float infinite", "inf", std::numeric_limits<float>::infinity()),
      F("float nan", "nan", std::numeric_limits<float>::quiet_NaN()),
      S("string", "giftOpenTimeKey", "2024-01-02 03:04:05"),
      S("empty string", "empty", ""),
      S("chinese string", "nickNmaeKey", "小明"),
      S("string with NUL", "nul", std::string("a\0b", 3)),
      I("key that reads like SQL", "k'); DROP TABLE prefs; --", 7),
      S("blank key", "", "blank"),
  };
  // Everything is set before anything is read, so a key that overwrote another, or one that broke
  // out of its SQL statement, would show in the checks below.
  for (const RoundTrip& c : cases) {
    if (c.kind == RoundTrip::Int) PlayerPrefs::SetInt(c.key, c.i);
    if (c.kind == RoundTrip::Float) PlayerPrefs::SetFloat(c.key, c.f);
    if (c.kind == RoundTrip::String) PlayerPrefs::SetString(c.key, c.s);
  }
  // The first pass reads in the session that wrote the values, the second after the store was
  // closed and opened again.
  for (int pass = 0; pass < 2; ++pass) {
    for (const RoundTrip& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (pass ? " after reopening" : ""));
      EXPECT_TRUE(PlayerPrefs::HasKey(c.key));
      // Each value reads back only as the type it was set with.
      EXPECT_EQ(PlayerPrefs::GetInt(c.key, 42), c.kind == RoundTrip::Int ? c.i : 42);
      EXPECT_EQ(PlayerPrefs::GetString(c.key, "dflt"), c.kind == RoundTrip::String ? c.s : "dflt");
      // NaN is unequal even to itself, so it needs isnan; the other floats must come back exactly,
      // not just nearly.
      float f = PlayerPrefs::GetFloat(c.key, 2.5f);
      if (c.kind != RoundTrip::Float)
        EXPECT_EQ(f, 2.5f);
      else if (std::isnan(c.f))
        EXPECT_TRUE(std::isnan(f));
      else
        EXPECT_EQ(f, c.f);
    }
    Reopen();
  }
}

TEST_F(PlayerPrefsTest, AbsentKeysGiveTheDefaults) {
  EXPECT_FALSE(PlayerPrefs::HasKey("maxLevelKey"));
  EXPECT_EQ(PlayerPrefs::GetInt("maxLevelKey"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("isShake", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("offsetx"), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("offsetdeflection", 0.5f), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetString("nickNmaeKey"), "");
  EXPECT_EQ(PlayerPrefs::GetString("nickNmaeKey", "guest"), "guest");
}

TEST_F(PlayerPrefsTest, SettingAnotherTypeReplacesAndDeletesStick) {
  // A key holds one value of one type: after the string is set, the int is gone and GetInt falls
  // back to -9.
  PlayerPrefs::SetInt("k", 3);
  PlayerPrefs::SetString("k", "three");
  EXPECT_EQ(PlayerPrefs::GetInt("k", -9), -9);
  EXPECT_EQ(PlayerPrefs::GetString("k"), "three");
  PlayerPrefs::SetInt("gone", 1);
  PlayerPrefs::SetInt("kept", 2);
  PlayerPrefs::DeleteKey("gone");
  // Deleting an absent key must not disturb the others.
  PlayerPrefs::DeleteKey("never there");
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 2);
  PlayerPrefs::DeleteAll();
  // Set right after DeleteAll to show that the wipe takes only what came before it.
  PlayerPrefs::SetInt("after", 1);
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
  EXPECT_FALSE(PlayerPrefs::HasKey("k"));
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
}

// The rows another reader of the file sees, as key=value.
std::set<std::string> OnDisk(const std::string& db) {
  std::set<std::string> rows;
  sqlite3* h = nullptr;
  sqlite3_stmt* st = nullptr;
  // A connection of its own sees only committed rows, which is what makes it a witness for the
  // disk. If the file cannot be opened or has no such table, the set stays empty. Numbers are read
  // as text, so an int 3 under level_0_0 becomes "level_0_0=3".
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(h, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.insert(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "=" +
                  reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  sqlite3_close_v2(h);
  return rows;
}

TEST_F(PlayerPrefsTest, ABatchWritesItsSetsTogetherWhenTheLastOneEnds) {
  PlayerPrefs::SetInt("old", 1);
  {
    PlayerPrefs::Batch outer;
    PlayerPrefs::SetInt("level_0_0", 3);
    PlayerPrefs::DeleteKey("old");
    {
      // Batches nest: the end of this inner one writes nothing, and its set waits for the outer
      // batch.
      PlayerPrefs::Batch inner;
      PlayerPrefs::SetString("maxLevelKey", "1");
    }
    EXPECT_EQ(PlayerPrefs::GetInt("level_0_0"), 3) << "read back at once";
    EXPECT_FALSE(PlayerPrefs::HasKey("old"));
    EXPECT_EQ(OnDisk(db_), (std::set<std::string>{"old=1"})) << "nothing written before the outer batch ends";
  }
  // The end of a batch does not wait for the disk, so Save is needed before the file is looked at.
  PlayerPrefs::Save();
  EXPECT_EQ(OnDisk(db_), (std::set<std::string>{"level_0_0=3", "maxLevelKey=1"}));
  PlayerPrefs::SetInt("after", 2);
  EXPECT_EQ(OnDisk(db_).count("after=2"), 1u) << "a set outside a batch is written when it returns";
}

TEST_F(PlayerPrefsTest, AnEndedBatchHandsBackBeforeTheDiskAndALaterSetFollowsIt) {
  PlayerPrefs::SetInt("stars", 1);
  // Another connection holds the write lock: the batch's commit cannot reach the disk yet.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. Readers are
  // not shut out, so OnDisk can still look at the file meanwhile.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    PlayerPrefs::Batch batch;
    PlayerPrefs::SetInt("stars", 3);
    PlayerPrefs::SetInt("score", 120);
  }
  EXPECT_TRUE(PlayerPrefs::IsWriting()) << "the batch ended while its commit waits for the disk";
  EXPECT_EQ(PlayerPrefs::GetInt("stars"), 3) << "reads see the new values at once";
  EXPECT_EQ(OnDisk(db_), (std::set<std::string>{"stars=1"}));
  // The lock has to go before the next set, because that set returns only after the waiting batch
  // and its own value are written.
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  // A set after the batch is written after it, so its value is the one kept.
  PlayerPrefs::SetInt("stars", 2);
  EXPECT_FALSE(PlayerPrefs::IsWriting());
  // stars went from 1 to 3 in the batch and then to 2. Had the batch landed last, the file would
  // say 3; score=120 shows that the batch was written and not skipped.
  EXPECT_EQ(OnDisk(db_), (std::set<std::string>{"stars=2", "score=120"}));

  {
    PlayerPrefs::Batch batch;
    PlayerPrefs::DeleteKey("score");
  }
  PlayerPrefs::Save();
  EXPECT_FALSE(PlayerPrefs::IsWriting());
  EXPECT_EQ(OnDisk(db_), (std::set<std::string>{"stars=2"})) << "Save waits for the commit";
}

// A valid store whose pages were overwritten: the header still says SQLite.
std::string DamagedPages(const std::string& scratch) {
  PlayerPrefs::Open(scratch);
  // 300 values of 200 bytes make at least 60000 bytes, so the file is longer than the stretch
  // overwritten below.
  for (int i = 0; i < 300; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'x'));
  PlayerPrefs::Close();
  std::string bytes = test::ReadFile(scratch);
  // Overwrites bytes 4096 to 24575. The first 4096 bytes, with the SQLite header, stay intact, so
  // the damage shows only when the content is read.
  for (size_t n = 4096; n < bytes.size() && n < 4096 * 6; ++n) bytes[n] = static_cast<char>(0xA5);
  return bytes;
}

TEST(PlayerPrefsDamage, ADamagedFileIsMovedAsideAndAFreshStoreWorks) {
  TempDir dir;
  PlayerPrefs::Open(dir / "scratch.db");  // makes the scratch store settle in WAL
  PlayerPrefs::Close();
  const std::pair<const char*, std::string> cases[] = {
      {"not a database", std::string(5000, 'g') + "arbage"},
      {"damaged pages", DamagedPages(dir / "scratch.db")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempDir data;
    std::string db = data / "prefs.db";
    test::WriteFile(db, bytes);
    {
      LogCapture log;
      PlayerPrefs::Open(db);
      EXPECT_TRUE(log.Has(LogLevel::Error, "damaged")) << log.Text();
    }
    EXPECT_TRUE(PlayerPrefs::IsDurable());
    // key1 was in the store before its pages were damaged; the fresh store starts empty and does
    // not take over old rows.
    EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
    PlayerPrefs::SetInt("coin", 10);
    PlayerPrefs::Close();
    // The moved file has a suffix after "damaged-", so it is found by its prefix. A "-wal" file
    // moved along with it is not counted.
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(data.path()))
      if (std::string name = e.path().filename().string();
          name.rfind("prefs.db.damaged-", 0) == 0 && !name.ends_with("-wal"))
        aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::ReadFile(aside[0]), bytes);  // kept whole for a look later
    PlayerPrefs::Open(db);
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 10);
    PlayerPrefs::Close();
  }
}

TEST(PlayerPrefsDamage, AStoreThatCannotBeOpenedServesFromMemory) {
  TempDir dir;
  LogCapture log;
  // SQLite creates a missing file but not missing folders, so this open fails. The store then
  // works from memory, and IsDurable tells that nothing will outlast the run.
  PlayerPrefs::Open(dir / "no/such/folder/prefs.db");
  EXPECT_TRUE(log.Has(LogLevel::Error, "cannot open the preference store"));
  EXPECT_FALSE(PlayerPrefs::IsDurable());
  PlayerPrefs::SetInt("coin", 5);
  PlayerPrefs::SetString("nickNmaeKey", "ann");
  EXPECT_EQ(PlayerPrefs::GetInt("coin"), 5);
  EXPECT_EQ(PlayerPrefs::GetString("nickNmaeKey"), "ann");
  PlayerPrefs::Close();
}

// File size limit of this process, restored on the way out.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_ = signal(SIGXFSZ, SIG_IGN);  // a refused write then fails with EFBIG
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit r = saved_;
    // Only the soft limit is lowered. The hard one stays as it was, so the destructor can raise
    // the limit again without special rights.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler does. The other way round, a write in between
    // could still exceed the limit and raise SIGXFSZ, which ends the process by default.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_;
};

TEST_F(PlayerPrefsTest, WritesTheDiskRefusedAreKeptAndWrittenLater) {
  PlayerPrefs::SetInt("coin", 1);
  {
    LogCapture log;
    // With a limit of one byte, SQLite's page-sized writes cannot go through. Declared after the
    // log, so the limit is lifted first when the block ends.
    FileSizeLimit full(1);
    PlayerPrefs::SetInt("coin", 2);
    PlayerPrefs::SetString("nickNmaeKey", std::string(10000, 'n'));
    PlayerPrefs::DeleteKey("coin");
    PlayerPrefs::SetInt("idea", 3);
    EXPECT_TRUE(log.Has(LogLevel::Error, "cannot write the preference store")) << log.Text();
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "one error for the whole outage";
    EXPECT_FALSE(PlayerPrefs::IsDurable());
    EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
    EXPECT_EQ(PlayerPrefs::GetInt("idea"), 3);
  }
  // The next set that gets through also carries the backlog. coin=1 was on disk before the outage,
  // so its absence after reopening shows that the refused delete was remembered as well as the
  // sets.
  PlayerPrefs::SetInt("level_0_0", 3);  // the disk has room again
  EXPECT_TRUE(PlayerPrefs::IsDurable());
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
  EXPECT_EQ(PlayerPrefs::GetString("nickNmaeKey"), std::string(10000, 'n'));
  EXPECT_EQ(PlayerPrefs::GetInt("idea"), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("level_0_0"), 3);
}

// The child of the crash test, started as this same program with the store's
// path in the environment: it sets keys and reports each after its set
// returned, until it is killed. It runs before any test would.
[[noreturn]] void SetUntilKilled(const char* db) {
  PlayerPrefs::Open(db);
  for (int i = 0; i < 1000000; ++i) {
    std::string n = std::to_string(i);
    PlayerPrefs::SetInt("int" + n, i);
    // Multiples of 0.25 in this range are exact in a float, so the parent can compare with
    // equality.
    PlayerPrefs::SetFloat("float" + n, i * 0.25f);
    PlayerPrefs::SetString("string" + n, "value " + n);
    // Reported only after all three sets returned, so one line vouches for the int, the float and
    // the string of this number.
    std::string line = "SET " + n + "\n";
    // Written straight to the descriptor: a line held in a stdio buffer would be lost in the kill.
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) break;
  }
  _exit(0);
}
// Initialised before main, so the child branches off before gtest starts. Without the variable
// this is just false and the tests run as usual.
[[maybe_unused]] const bool kIsCrashChild = [] {
  if (const char* db = std::getenv("IB_PREFS_CRASH_DB")) SetUntilKilled(db);
  return false;
}();

TEST(PlayerPrefsCrash, EverySetThatReturnedSurvivesAKill) {
  TempDir dir;
  std::string db = dir / "prefs.db";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Set after the fork, so only the child sees the variable; the parent's own environment stays
    // as it was.
    setenv("IB_PREFS_CRASH_DB", db.c_str(), 1);
    // Starting the program afresh gives the child a store with no state carried over from the
    // parent. The exit code 127 below is reached only if this fails.
    execl("/proc/self/exe", "prefs-crash-child", nullptr);
    _exit(127);
  }
  // The parent must drop its copy of the write end, or fgets would never see the end of the pipe
  // after the child dies.
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  std::set<int> reported;
  char line[256];
  bool killed = false;
  // Reading goes on after the kill until the pipe is empty, because lines already in it also stand
  // for sets that returned.
  while (std::fgets(line, sizeof line, in)) {
    int n;
    if (std::sscanf(line, "SET %d", &n) == 1) reported.insert(n);
    // Killed mid-loop: most likely between a set's start and its report.
    if (!killed && reported.size() >= 200) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(killed) << "the child stopped before it was killed";
  // Ensures that the child really died from the kill: one that ended by itself would prove nothing
  // about a crash.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  PlayerPrefs::Open(db);
  EXPECT_TRUE(PlayerPrefs::IsDurable());
  // Numbers are never negative here, so the default of -1 makes a lost int or float fail the
  // comparison.
  for (int n : reported) {
    std::string s = std::to_string(n);
    ASSERT_EQ(PlayerPrefs::GetInt("int" + s, -1), n);
    ASSERT_EQ(PlayerPrefs::GetFloat("float" + s, -1), n * 0.25f);
    ASSERT_EQ(PlayerPrefs::GetString("string" + s), "value " + s);
  }
  PlayerPrefs::Close();
}

}  // namespace
}  // namespace ib
