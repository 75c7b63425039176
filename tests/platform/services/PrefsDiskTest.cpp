// The preference store on a disk that lets it down: a read-only data folder,
// a full one, a file whose table is laid out otherwise. Each case runs in a
// child process that sees the data folder as the fault makes it, in a mount
// namespace of its own: a read-only bind or a tiny file system stops root as
// well, where file modes would not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "common/TempDir.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace ib {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

enum class Disk { Normal, ReadOnly, Full };

bool WriteText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A mount namespace for this (single-threaded, forked) process: as root
// directly, otherwise as root of a user namespace of its own.
std::string PrivateMounts() {
  if (unshare(CLONE_NEWNS) != 0) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return "cannot map the user namespace";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  return "";
}

std::string ReadOnlyBind(const std::string& dir) {
  struct statvfs sv {};
  statvfs(dir.c_str(), &sv);
  // A remount must keep the flags the outer mount locked.
  unsigned long keep = (sv.f_flag & ST_NOSUID ? MS_NOSUID : 0) | (sv.f_flag & ST_NODEV ? MS_NODEV : 0) |
                       (sv.f_flag & ST_NOEXEC ? MS_NOEXEC : 0);
  if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | keep, nullptr) != 0)
    return std::string("cannot bind the folder read-only: ") + std::strerror(errno);
  return "";
}

// The folder's files moved onto a 64 KiB file system, then filled to the last byte.
std::string FullDisk(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadFile(e.path());
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    return std::string("cannot mount a small file system: ") + std::strerror(errno);
  for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
  int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  char block[4096] = {};
  for (size_t n = sizeof block; n > 0; n /= 2)
    while (write(fd, block, n) == static_cast<ssize_t>(n)) {
    }
  close(fd);
  struct statvfs sv {};
  statvfs(dir.c_str(), &sv);
  if (sv.f_bavail != 0) return "the small file system still has room";
  return "";
}

// Runs `body` in a child that sees `dir` as `disk` says; returns what the
// body found wrong, "skip: ..." when the fault cannot be made here.
std::string InChild(Disk disk, const std::string& dir, const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(out[0]);
    std::string answer;
    bool modes = false;
    if (disk != Disk::Normal) {
      std::string why = PrivateMounts();
      if (why.empty()) why = disk == Disk::ReadOnly ? ReadOnlyBind(dir) : FullDisk(dir);
      std::error_code ec;
      if (!why.empty() && disk == Disk::Full && fs::file_size(dir + "/prefs.db-wal", ec) > 0 && !ec) {
        why += "; a file size limit would stop the copy of the log elsewhere too";
      } else if (!why.empty() && disk == Disk::Full) {
        // No file system of our own: a file size limit refuses growth the same way.
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{16384, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &r) == 0) why.clear();
      } else if (!why.empty() && geteuid() != 0) {
        modes = chmod(dir.c_str(), 0555) == 0;  // file modes stop anyone but root
        if (modes) why.clear();
      }
      if (!why.empty()) answer = "skip: " + why;
    }
    if (answer.empty()) answer = body();
    if (modes) chmod(dir.c_str(), 0755);
    if (write(out[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string answer;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) answer.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    answer += " (the child died: status " + std::to_string(status) + ")";
  return answer;
}

// A store that the last run closed, or left with its log unmerged (killed).
void WriteProgress(const std::string& db, bool crash) {
  pid_t pid = fork();
  if (pid == 0) {
    PlayerPrefs::Open(db);
    PlayerPrefs::SetInt("maxLevelKey", 12);
    PlayerPrefs::SetString("nickNmaeKey", "ann");
    PlayerPrefs::SetFloat("offsetx", 0.25f);
    if (!crash) PlayerPrefs::Close();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

void Sql(const std::string& db, const char* sql) {
  sqlite3* h = nullptr;
  sqlite3_open(db.c_str(), &h);
  sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
  sqlite3_close(h);
}

std::string Found(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

TEST(PlayerPrefsDisk, WhatIsOnDiskStaysReadableAndTheGameRunsOn) {
  struct Case {
    const char* name;
    Disk disk;
    std::function<void(const std::string& db)> prepare;
    bool progressKept;  // the values on disk are read back in this run
    LogLevel level;     // at least
    const char* logged;
  };
  const Case cases[] = {
      {"read-only folder", Disk::ReadOnly, [](auto& db) { WriteProgress(db, false); }, true, LogLevel::Warning,
       "kept in memory"},
      {"read-only folder after a crash", Disk::ReadOnly, [](auto& db) { WriteProgress(db, true); }, true,
       LogLevel::Warning, "kept in memory"},
      {"read-only folder, a log without its index", Disk::ReadOnly,
       [](auto& db) {
         WriteProgress(db, true);
         fs::remove(db + "-shm");
       },
       true, LogLevel::Warning, "kept in memory"},
      {"full disk", Disk::Full, [](auto& db) { WriteProgress(db, false); }, true, LogLevel::Warning, "kept in memory"},
      {"full disk after a crash", Disk::Full, [](auto& db) { WriteProgress(db, true); }, true, LogLevel::Warning,
       "kept in memory"},
      {"another schema", Disk::Normal,
       [](auto& db) { Sql(db, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', x'00')"); },
       false, LogLevel::Error, "another layout"},
      {"a view in the table's place", Disk::Normal,
       [](auto& db) { Sql(db, "CREATE VIEW prefs AS SELECT 'k' AS key, 0 AS type, 1 AS value"); }, false,
       LogLevel::Error, "another layout"},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string db = dir / "prefs.db";
    c.prepare(db);
    std::string original = ReadFile(db);

    std::string wrong = InChild(c.disk, dir.path(), [&] {
      std::string w;
      LogCapture log;
      PlayerPrefs::Open(db);
      if (c.progressKept) {
        w += Found(PlayerPrefs::GetInt("maxLevelKey") == 12, "progress lost");
        w += Found(PlayerPrefs::GetString("nickNmaeKey") == "ann", "name lost");
        w += Found(PlayerPrefs::GetFloat("offsetx") == 0.25f, "offset lost");
      }
      PlayerPrefs::SetInt("coin", 40);  // the game plays on
      w += Found(PlayerPrefs::GetInt("coin") == 40, "a new value is not kept");
      w += Found(PlayerPrefs::IsDurable() == (c.disk == Disk::Normal), "durable or not");
      w += Found(log.Has(c.level, c.logged), "logged: " + log.Text());
      PlayerPrefs::Close();
      return w;
    });
    if (wrong.rfind("skip: ", 0) == 0) {
      skipped += std::string(c.name) + " (" + wrong.substr(6) + "); ";
      continue;
    }
    EXPECT_EQ(wrong, "");
    if (c.disk != Disk::Normal) continue;
    // A store we did not write is kept whole beside the fresh one.
    std::string aside;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("prefs.db.damaged-", 0) == 0 && !e.path().string().ends_with("-wal"))
        aside = e.path();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadFile(aside), original);
    PlayerPrefs::Open(db);
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 40);
    PlayerPrefs::Close();
  }
  if (!skipped.empty()) std::cout << "[ SKIPPED ] cases this machine cannot make: " << skipped << "\n";
}

}  // namespace
}  // namespace ib
