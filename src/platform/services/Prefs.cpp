#include "platform/Prefs.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/AppInfo.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace ib {
namespace {

// Stored in the row's `type` column; SQLite's own typing would turn a float
// that happens to be whole into something an int read could mistake for its own.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

struct Value {
  Kind kind = Kind::Int;
  int32_t i = 0;
  float f = 0;
  std::string s;
};

enum class OpenResult { Ok, Damaged, Failed };

// Changes on their way to the disk, as they were when handed over: the
// writer works on these while sets go on in memory.
struct Row {
  std::string key;
  bool erase = false;
  Value v;
};
struct Commit {
  uint64_t seq = 0;
  bool clearAll = false;
  std::vector<Row> rows;
};

class Store {
 public:
  ~Store() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop_ = true;
    }
    cv_.notify_all();
    if (worker_ && workerPid_ == getpid()) worker_->join();
    if (worker_ && worker_->joinable()) (void)worker_.release();  // a forked child's copy
    CloseDb();
  }

  std::mutex mutex;

  void EnsureOpen() {
    if (!opened_) OpenAt(AppInfo::DataPath() + "/prefs.db");
  }

  void OpenAt(const std::string& path) {
    Drain();
    CloseDb();
    values_.clear();
    dirty_.clear();
    clearAll_ = false;
    failing_ = false;
    opened_ = true;
    path_ = path;
    std::string error;
    OpenResult r = TryOpen(path, &error);
    if (r == OpenResult::Damaged) {
      CloseDb();
      std::string aside = MoveAside(path);
      Log::Error("preference store ", path, " is damaged (", error, "); moved it to ", aside,
                 " and started a fresh store");
      r = TryOpen(path, &error);
    }
    if (r != OpenResult::Ok) {
      CloseDb();
      values_.clear();
      failing_ = true;
      if (LoadReadOnly(path))
        Log::Warning("preference store ", path, " cannot be written (", error, "); read ", values_.size(),
                     " values from it, new values are kept in memory for this run");
      else
        Log::Error("cannot open the preference store ", path, " (", error, "); values are kept in memory for this run");
    }
  }

  void CloseDb() {
    for (sqlite3_stmt** st : {&upsert_, &delete_, &deleteAll_}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  void Close() {
    if (opened_) Flush(true);
    Drain();
    CloseDb();
    values_.clear();
    dirty_.clear();
    opened_ = false;
    path_.clear();
  }

  const Value* Find(const std::string& key) {
    EnsureOpen();
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  void Set(const std::string& key, Value v) {
    EnsureOpen();
    values_[key] = std::move(v);
    dirty_.insert(key);
    if (!batches_) Flush(true);
  }

  void Delete(const std::string& key) {
    EnsureOpen();
    values_.erase(key);
    dirty_.insert(key);
    if (!batches_) Flush(true);
  }

  void DeleteAll() {
    EnsureOpen();
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
    if (!batches_) Flush(true);
  }

  void BeginBatch() { ++batches_; }
  void EndBatch() {
    if (batches_ > 0 && --batches_ == 0 && opened_) Flush(false);
  }

  // Every change handed to the writer so far has been written (or refused).
  void Drain() { WaitFor(queued_); }
  bool Writing() const { return done_ < queued_; }

  const std::string& Path() const { return path_; }
  bool Durable() const { return opened_ && !failing_; }

 private:
  OpenResult TryOpen(const std::string& path, std::string* error) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, 2000);
      // SQLite falls back to reading a file it may not write; so does this
      // store, but knowingly.
      if (sqlite3_db_readonly(db_, "main") == 1) {
        rc = SQLITE_READONLY;
        *error = "the file is read-only";
      }
      // A file laid out by someone else is left as it was found.
      if (rc == SQLITE_OK) rc = CheckLayout(error);
      // WAL with a full sync of the log at every commit: a set is on the disk
      // when it returns, and a crash mid-write never damages earlier ones.
      if (rc == SQLITE_OK) rc = Exec("PRAGMA journal_mode=WAL");
      if (rc == SQLITE_OK) rc = Exec("PRAGMA synchronous=FULL");
      if (rc == SQLITE_OK) rc = QuickCheck(error);
      if (rc == SQLITE_OK)
        rc = Exec(
            "CREATE TABLE IF NOT EXISTS prefs ("
            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
      if (rc == SQLITE_OK) rc = Prepare();
      if (rc == SQLITE_OK) rc = LoadAll(db_, values_);
    }
    if (rc == SQLITE_OK) return OpenResult::Ok;
    if (error->empty()) *error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenResult::Damaged : OpenResult::Failed;
  }

  int Exec(const char* sql) {
    // Pragmas answer with a row; stepping to the end takes both kinds.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) rc = SQLITE_OK;
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(st);
    return rc;
  }

  int QuickCheck(std::string* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      std::string answer = t ? reinterpret_cast<const char*>(t) : "";
      rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
      if (rc != SQLITE_OK) *error = "integrity check: " + answer;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
  }

  // The one layout this store has ever written: a "prefs" table with the
  // key (primary), type and value columns. Anything else in its place is
  // not ours to write into.
  int CheckLayout(std::string* error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT type FROM sqlite_schema WHERE name = 'prefs'", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::string kind;
    if (sqlite3_step(st) == SQLITE_ROW) kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (kind.empty()) return SQLITE_OK;  // a new store: the table is made next
    std::string columns;
    bool key = false, type = false, value = false;
    if (kind == "table") {
      rc = sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info('prefs')", -1, &st, nullptr);
      if (rc != SQLITE_OK) return rc;
      while (sqlite3_step(st) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        columns += (columns.empty() ? "" : ", ") + name;
        key |= name == "key" && sqlite3_column_int(st, 1) == 1;
        type |= name == "type";
        value |= name == "value";
      }
      sqlite3_finalize(st);
      if (key && type && value) return SQLITE_OK;
    }
    *error = kind == "table" ? "its prefs table has another layout (" + columns + ")"
                             : "its prefs is a " + kind + ", which has another layout than our table";
    return SQLITE_CORRUPT;
  }

  int Prepare() {
    int rc = sqlite3_prepare_v2(db_,
                                "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                                "value = excluded.value",
                                -1, &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs", -1, &deleteAll_, nullptr);
    return rc;
  }

  // Reads every row into `out`, which is left alone unless all of them read.
  static int LoadAll(sqlite3* db, std::unordered_map<std::string, Value>& out) {
    std::unordered_map<std::string, Value> values;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      rc = SQLITE_OK;
      const unsigned char* k = sqlite3_column_text(st, 0);
      if (!k) continue;
      std::string key(reinterpret_cast<const char*>(k), sqlite3_column_bytes(st, 0));
      Value v;
      switch (sqlite3_column_int(st, 1)) {
        case static_cast<int>(Kind::Int):
          v.kind = Kind::Int;
          v.i = static_cast<int32_t>(sqlite3_column_int64(st, 2));
          break;
        case static_cast<int>(Kind::Float):
          v.kind = Kind::Float;
          v.f = sqlite3_column_type(st, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                          : static_cast<float>(sqlite3_column_double(st, 2));
          break;
        case static_cast<int>(Kind::String): {
          v.kind = Kind::String;
          const unsigned char* t = sqlite3_column_text(st, 2);
          if (t) v.s.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, 2));
          break;
        }
        default:
          Log::Warning("preference ", key, " has an unknown value type; ignored");
          continue;
      }
      values[key] = std::move(v);
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) out = std::move(values);
    return rc;
  }

  // Keeps whatever can still be read from a store that cannot be written.
  // A plain read-only open needs the log's index beside the file, which a
  // read-only or full folder may not let SQLite make. Then a log with
  // changes in it is read from a copy elsewhere, and a file without one is
  // read as it stands (immutable: no index, no locks).
  bool LoadReadOnly(const std::string& path) {
    if (path == ":memory:") return false;
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    if (ReadWith(path, SQLITE_OPEN_READONLY)) return true;
    std::uintmax_t logSize = fs::file_size(path + "-wal", ec);
    bool log = !ec && logSize > 0;
    if (log && ReadCopy(path)) return true;
    if (!ReadWith("file:" + UriPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) {
      Log::Error("cannot read the preference store ", path);
      return false;
    }
    if (log) Log::Warning("preference store ", path, ": its newest changes are in a log that cannot be read");
    return true;
  }

  bool ReadWith(const std::string& name, int flags) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK && LoadAll(db, values_) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
  }

  // The file and its log, copied to a scratch folder where SQLite may build the index.
  bool ReadCopy(const std::string& path) {
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "ib-prefs-XXXXXX").string();
    if (ec || !mkdtemp(scratch.data())) return false;
    std::string copy = scratch + "/prefs.db";
    bool ok = fs::copy_file(path, copy, ec) && fs::copy_file(path + "-wal", copy + "-wal", ec) &&
              ReadWith(copy, SQLITE_OPEN_READONLY);
    fs::remove_all(scratch, ec);
    return ok;
  }

  static std::string UriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
      if (std::isalnum(c) || std::strchr("/._-~", c)) {
        out += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  }

  static std::string MoveAside(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = path + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
      Log::Error("cannot move the damaged preference store aside: ", ec.message());
      fs::remove(path, ec);
    }
    // The log beside it belongs to the damaged file; the index is rebuilt.
    fs::rename(path + "-wal", aside + "-wal", ec);
    fs::remove(path + "-shm", ec);
    return aside;
  }

  int Write(const Row& row) {
    sqlite3_stmt* st = row.erase ? delete_ : upsert_;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    sqlite3_bind_text(st, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
    if (!row.erase) {
      const Value& v = row.v;
      sqlite3_bind_int(st, 2, static_cast<int>(v.kind));
      switch (v.kind) {
        case Kind::Int:
          sqlite3_bind_int64(st, 3, v.i);
          break;
        case Kind::Float:
          // SQLite stores a NaN as NULL; NULL reads back as NaN below.
          if (v.f != v.f)
            sqlite3_bind_null(st, 3);
          else
            sqlite3_bind_double(st, 3, v.f);
          break;
        case Kind::String:
          sqlite3_bind_text(st, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
          break;
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // Hands every change not yet on disk to the writer, as one transaction;
  // `wait` returns only once it is written (or refused).
  void Flush(bool wait) {
    if (!db_) return;
    if (!dirty_.empty() || clearAll_) {
      Commit c;
      c.seq = ++queued_;
      c.clearAll = clearAll_;
      c.rows.reserve(dirty_.size());
      for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        c.rows.push_back(it == values_.end() ? Row{key, true, {}} : Row{key, false, it->second});
      }
      dirty_.clear();
      clearAll_ = false;
      queue_.push_back(std::move(c));
      StartWriter();
      cv_.notify_all();
    }
    if (wait) WaitFor(queued_);
  }

  // Called with `mutex` held, which is let go while waiting.
  void WaitFor(uint64_t seq) {
    std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
    cv_.wait(lock, [&] { return done_ >= seq; });
    lock.release();
  }

  void StartWriter() {
    // A forked child has the object but not the thread: it gets its own.
    if (worker_ && workerPid_ == getpid()) return;
    (void)worker_.release();
    workerPid_ = getpid();
    worker_ = std::make_unique<std::thread>([this] { Writer(); });
  }

  void Writer() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Commit c = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      std::string why;
      const bool ok = WriteCommit(c, &why);
      lock.lock();
      if (ok) {
        if (failing_) Log::Info("preference store ", path_, " is written again");
        failing_ = false;
      } else {
        if (!failing_)
          Log::Error("cannot write the preference store ", path_, " (", why,
                     "); values are kept in memory and written when the disk allows");
        failing_ = true;
        KeepForLater(c);
      }
      done_ = c.seq;
      cv_.notify_all();
    }
  }

  // A refused commit goes with the next one, or back among the changes to
  // write, under what was set since.
  void KeepForLater(Commit& c) {
    if (!queue_.empty()) {
      Commit& next = queue_.front();
      if (next.clearAll) return;
      next.clearAll = c.clearAll;
      std::set<std::string> newer;
      for (const Row& r : next.rows) newer.insert(r.key);
      for (Row& r : c.rows)
        if (!newer.count(r.key)) next.rows.push_back(std::move(r));
      return;
    }
    if (clearAll_) return;
    clearAll_ = c.clearAll;
    for (const Row& r : c.rows) dirty_.insert(r.key);
  }

  // On the writer thread, without `mutex`: only it uses the connection
  // while commits are queued, and Open and Close wait for them.
  bool WriteCommit(const Commit& c, std::string* why) {
    bool batch = c.clearAll || c.rows.size() > 1;
    int rc = batch ? Exec("BEGIN IMMEDIATE") : SQLITE_OK;
    if (rc == SQLITE_OK && c.clearAll) {
      sqlite3_reset(deleteAll_);
      rc = sqlite3_step(deleteAll_);
      sqlite3_reset(deleteAll_);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    for (auto it = c.rows.begin(); rc == SQLITE_OK && it != c.rows.end(); ++it) rc = Write(*it);
    if (rc == SQLITE_OK && batch) rc = Exec("COMMIT");
    if (rc == SQLITE_OK) return true;
    *why = sqlite3_errmsg(db_);
    if (batch || !sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    return false;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::string path_;
  bool opened_ = false;
  bool failing_ = false;
  bool clearAll_ = false;
  int batches_ = 0;  // batches alive: sets wait for the last to end
  std::deque<Commit> queue_;
  uint64_t queued_ = 0, done_ = 0;  // the last commit handed over, the last finished
  bool stop_ = false;
  std::condition_variable cv_;
  std::unique_ptr<std::thread> worker_;
  pid_t workerPid_ = 0;
  std::unordered_map<std::string, Value> values_;
  std::set<std::string> dirty_;
};

Store& S() {
  static Store s;
  return s;
}

}  // namespace

void PlayerPrefs::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().OpenAt(path);
}

void PlayerPrefs::Close() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().Close();
}

std::string PlayerPrefs::Path() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().Path();
}

bool PlayerPrefs::IsDurable() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().Durable();
}

bool PlayerPrefs::HasKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().Find(key) != nullptr;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const Value* v = S().Find(key);
  return v && v->kind == Kind::Int ? v->i : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const Value* v = S().Find(key);
  return v && v->kind == Kind::Float ? v->f : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  std::lock_guard<std::mutex> lock(S().mutex);
  const Value* v = S().Find(key);
  return v && v->kind == Kind::String ? v->s : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int32_t value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  Value v;
  v.kind = Kind::Int;
  v.i = value;
  S().Set(key, std::move(v));
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  Value v;
  v.kind = Kind::Float;
  v.f = value;
  S().Set(key, std::move(v));
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  Value v;
  v.kind = Kind::String;
  v.s = value;
  S().Set(key, std::move(v));
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().Delete(key);
}

void PlayerPrefs::DeleteAll() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().DeleteAll();
}

void PlayerPrefs::Save() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().Drain();
}

bool PlayerPrefs::IsWriting() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().Writing();
}

PlayerPrefs::Batch::Batch() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().BeginBatch();
}

PlayerPrefs::Batch::~Batch() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().EndBatch();
}

}  // namespace ib
