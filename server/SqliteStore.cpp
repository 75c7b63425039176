// The default store: one SQLite file in WAL mode, one connection behind a lock.
#include <sqlite3.h>

#include <mutex>

#include "Store.h"

namespace ibserver {

namespace {

// Keeps the same tables in a single SQLite file and picks the database for an address. Each public
// method takes the mutex, prepares its statement, binds, steps and finalizes it before the lock
// goes, so one call at a time uses the connection. The private helpers take no lock and count on
// the caller holding it; as the mutex is not recursive, public methods must not call one another.
// OpenStore chooses between this store and the PostgreSQL one by the address prefix.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL, record_key TEXT NOT NULL, log_id INTEGER NOT NULL,
  ver TEXT NOT NULL, client_ab INTEGER NOT NULL, tz_hours INTEGER NOT NULL, tz_minutes INTEGER NOT NULL,
  log_type TEXT NOT NULL, fields TEXT NOT NULL,
  received_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (device_id, record_key));
CREATE TABLE IF NOT EXISTS users (
  device_id TEXT PRIMARY KEY, nickname TEXT NOT NULL, head_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nicknames (
  id INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT NOT NULL, nickname TEXT NOT NULL,
  head_id INTEGER NOT NULL, tz_hours INTEGER NOT NULL, tz_minutes INTEGER NOT NULL,
  received_at TEXT NOT NULL DEFAULT (datetime('now')));
CREATE TABLE IF NOT EXISTS progress (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT NOT NULL UNIQUE,
  max_level INTEGER NOT NULL, score INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS progress_level ON progress (max_level DESC, seq);
CREATE INDEX IF NOT EXISTS progress_score ON progress (score DESC, seq);
CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// One prepared statement, reset after every use.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql, std::string& error) {
    // On failure the message goes to `error` and the object tests false, so callers check it
    // before binding. On success `error` is left as it was.
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      s_ = nullptr;
    }
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no special case.
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  // Parameters count from 1, whereas the result columns below count from 0. Returning the object
  // lets calls be chained.
  Stmt& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not live until the step.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int Step() { return sqlite3_step(s_); }
  std::string Text(int col) const {
    // The text is fetched before its length, because the fetch may convert the value and change
    // the byte count. A NULL column becomes an empty string.
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return t ? std::string(t, sqlite3_column_bytes(s_, col)) : std::string();
  }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

class SqliteStore : public Store {
 public:
  // By now the statements are finalized, as each is local to one method; sqlite3_close refuses a
  // connection that still has open ones. A null handle is ignored.
  ~SqliteStore() override { sqlite3_close(db_); }

  bool Open(const std::string& file, std::string& error) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite normally yields a handle even when opening fails, and it carries the message; the
      // destructor closes it. The handle is null only when memory ran out.
      error = db_ ? sqlite3_errmsg(db_) : "out of memory";
      return false;
    }
    // When another connection has the file locked, a statement waits up to 5000 ms before it fails
    // as busy. This comes first so that the setup below waits as well.
    sqlite3_busy_timeout(db_, 5000);
    char* msg = nullptr;
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &msg) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, &msg) != SQLITE_OK) {
      error = msg ? msg : "cannot set up the schema";
      // sqlite3_exec allocates the message, so it must be freed here, after the copy; freeing null
      // is harmless.
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  bool AddLog(const LogRecord& r, bool& inserted, std::string& error) override {
    std::lock_guard lock(mu_);
    // Declared after the lock and so destroyed before it: the statement is finalized while the
    // connection is still ours. The other methods rely on the same order.
    Stmt s(db_,
           "INSERT INTO logs (device_id, record_key, log_id, ver, client_ab, tz_hours, tz_minutes, log_type, fields) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (device_id, record_key) DO NOTHING",
           error);
    if (!s) return false;
    s.Bind(1, r.deviceId).Bind(2, r.recordKey).Bind(3, r.logId).Bind(4, r.ver).Bind(5, r.clientAb);
    s.Bind(6, r.tzHours).Bind(7, r.tzMinutes).Bind(8, r.logType).Bind(9, r.fields);
    if (!Done(s, error)) return false;
    // The count belongs to the last write on the connection, so it is read under the same lock,
    // before another statement can run. A record stored earlier gives 0, hence `inserted` false
    // with a true return.
    inserted = sqlite3_changes(db_) > 0;
    return true;
  }

  bool SetUser(const UserRow& u, std::string& error) override {
    std::lock_guard lock(mu_);
    // The newest name and head replace the stored ones; the row count per device stays at one.
    Stmt s(db_,
           "INSERT INTO users (device_id, nickname, head_id) VALUES (?1, ?2, ?3) "
           "ON CONFLICT (device_id) DO UPDATE SET nickname = excluded.nickname, head_id = excluded.head_id",
           error);
    if (!s) return false;
    s.Bind(1, u.deviceId).Bind(2, u.nickname).Bind(3, u.headId);
    return Done(s, error);
  }

  bool AddNickname(const NicknameRow& n, std::string& error) override {
    std::lock_guard lock(mu_);
    // No conflict clause here: each call adds a row, so this table is a history, while users holds
    // the current name.
    Stmt s(db_,
           "INSERT INTO nicknames (device_id, nickname, head_id, tz_hours, tz_minutes) VALUES (?1, ?2, ?3, ?4, ?5)",
           error);
    if (!s) return false;
    s.Bind(1, n.deviceId).Bind(2, n.nickname).Bind(3, n.headId).Bind(4, n.tzHours).Bind(5, n.tzMinutes);
    return Done(s, error);
  }

  bool SetProgress(const ProgressRow& p, std::string& error) override {
    std::lock_guard lock(mu_);
    // Each column keeps its own maximum: stored (8, 900) and given (9, 400) become (9, 900). seq
    // is not touched by the update, so a tie still goes to the device that was first stored.
    Stmt s(db_,
           "INSERT INTO progress (device_id, max_level, score) VALUES (?1, ?2, ?3) "
           "ON CONFLICT (device_id) DO UPDATE SET max_level = max(max_level, excluded.max_level), "
           "score = max(score, excluded.score)",
           error);
    if (!s) return false;
    s.Bind(1, p.deviceId).Bind(2, p.maxLevel).Bind(3, p.score);
    return Done(s, error);
  }

  bool GetRanks(const std::string& deviceId, int limit, RankLists& out, std::string& error) override {
    // Held across all four queries, so no write through this store can fall between the lists and
    // the device's own ranks.
    std::lock_guard lock(mu_);
    // Starting from empty lists matters, since List numbers its rows by the size of the vector.
    out = RankLists();
    return List("max_level", limit, out.level, error) && List("score", limit, out.score, error) &&
           Self("max_level", deviceId, out.selfLevel, error) && Self("score", deviceId, out.selfScore, error);
  }

  bool SetConfig(const std::string& key, const std::string& value, std::string& error) override {
    std::lock_guard lock(mu_);
    Stmt s(db_,
           "INSERT INTO config (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
           error);
    if (!s) return false;
    s.Bind(1, key).Bind(2, value);
    return Done(s, error);
  }

  bool GetConfig(const std::string& key, std::optional<std::string>& value, std::string& error) override {
    std::lock_guard lock(mu_);
    value.reset();
    Stmt s(db_, "SELECT value FROM config WHERE key = ?1", error);
    if (!s) return false;
    s.Bind(1, key);
    int rc = s.Step();
    if (rc == SQLITE_ROW) value = s.Text(0);
    // DONE without a row means that the key is not set: true, with `value` empty. Other codes are
    // errors.
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail(error);
  }

  bool Logs(std::vector<LogRecord>& out, std::string& error) override {
    std::lock_guard lock(mu_);
    out.clear();
    Stmt s(db_,
           "SELECT device_id, record_key, log_id, ver, client_ab, tz_hours, tz_minutes, log_type, fields "
           "FROM logs ORDER BY id",
           error);
    if (!s) return false;
    int rc;
    // Each step yields one row until DONE. If it ends with another code, the call returns false
    // and `out` holds the rows read so far.
    while ((rc = s.Step()) == SQLITE_ROW)
      out.push_back({s.Text(0), s.Text(1), s.Int(2), s.Text(3), static_cast<int>(s.Int(4)), static_cast<int>(s.Int(5)),
                     static_cast<int>(s.Int(6)), s.Text(7), s.Text(8)});
    return rc == SQLITE_DONE || Fail(error);
  }

  bool Users(std::vector<UserRow>& out, std::string& error) override {
    std::lock_guard lock(mu_);
    out.clear();
    // There is no insertion number in this table, so sorting by device gives the repeatable order.
    Stmt s(db_, "SELECT device_id, nickname, head_id FROM users ORDER BY device_id", error);
    if (!s) return false;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back({s.Text(0), s.Text(1), static_cast<int>(s.Int(2))});
    return rc == SQLITE_DONE || Fail(error);
  }

  bool Nicknames(std::vector<NicknameRow>& out, std::string& error) override {
    std::lock_guard lock(mu_);
    out.clear();
    Stmt s(db_, "SELECT device_id, nickname, head_id, tz_hours, tz_minutes FROM nicknames ORDER BY id", error);
    if (!s) return false;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      out.push_back(
          {s.Text(0), s.Text(1), static_cast<int>(s.Int(2)), static_cast<int>(s.Int(3)), static_cast<int>(s.Int(4))});
    return rc == SQLITE_DONE || Fail(error);
  }

  bool Progress(std::vector<ProgressRow>& out, std::string& error) override {
    std::lock_guard lock(mu_);
    out.clear();
    // Sorted by first insert, not by rank.
    Stmt s(db_, "SELECT device_id, max_level, score FROM progress ORDER BY seq", error);
    if (!s) return false;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
      out.push_back({s.Text(0), static_cast<int>(s.Int(1)), static_cast<int>(s.Int(2))});
    return rc == SQLITE_DONE || Fail(error);
  }

 private:
  bool Fail(std::string& error) {
    // SQLite keeps one message per connection, so this must run right after the failing step,
    // under the same lock. The constant false lets callers write `ok || Fail(error)`.
    error = sqlite3_errmsg(db_);
    return false;
  }
  // For statements that return no rows: one step runs them whole and, outside a transaction,
  // commits.
  bool Done(Stmt& s, std::string& error) { return s.Step() == SQLITE_DONE || Fail(error); }

  // The column is one of two fixed names, never outside input.
  bool List(const std::string& column, int limit, std::vector<RankRow>& rows, std::string& error) {
    // A column name cannot be a bound parameter, so it is joined into the text; the limit is
    // bound. Devices without a users row stay in the list with head 0 and an empty nickname.
    std::string sql = "SELECT p." + column +
                      ", coalesce(u.head_id, 0), coalesce(u.nickname, '') FROM progress p "
                      "LEFT JOIN users u ON u.device_id = p.device_id ORDER BY p." +
                      column + " DESC, p.seq LIMIT ?1";
    Stmt s(db_, sql.c_str(), error);
    if (!s) return false;
    s.Bind(1, limit);
    int rc;
    // The rank is the size before the push plus one, so the first row gets 1.
    while ((rc = s.Step()) == SQLITE_ROW)
      rows.push_back(
          {static_cast<int>(rows.size()) + 1, static_cast<int>(s.Int(0)), static_cast<int>(s.Int(1)), s.Text(2)});
    return rc == SQLITE_DONE || Fail(error);
  }

  bool Self(const std::string& column, const std::string& deviceId, RankRow& row, std::string& error) {
    // Counts the rows ahead, by larger value or by equal value and smaller seq, and adds one. With
    // levels 15 at seq 7 and 12 at seq 4 and 9, the device at seq 9 has two ahead and ranks 3.
    // This has to agree with the ORDER BY in List.
    std::string sql = "SELECT p." + column + ", (SELECT count(*) FROM progress q WHERE q." + column + " > p." + column +
                      " OR (q." + column + " = p." + column +
                      " AND q.seq < p.seq)) + 1 FROM progress p WHERE p.device_id = ?1";
    Stmt s(db_, sql.c_str(), error);
    if (!s) return false;
    s.Bind(1, deviceId);
    int rc = s.Step();
    // No row means that the device has no progress; `row` keeps rank 0 and the call still
    // succeeds.
    if (rc == SQLITE_ROW) {
      row.value = static_cast<int>(s.Int(0));
      row.rank = static_cast<int>(s.Int(1));
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail(error);
  }

  std::mutex mu_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& file, std::string& error) {
  auto store = std::make_unique<SqliteStore>();
  // A failed store is destroyed on return, which closes its handle.
  if (!store->Open(file, error)) return nullptr;
  return store;
}

std::unique_ptr<Store> OpenStore(const std::string& address, std::string& error) {
  // rfind from position 0 tests the prefix alone. The 7 is the length of "sqlite:", so
  // "sqlite:data.db" opens "data.db".
  if (address.rfind("sqlite:", 0) == 0) return OpenSqliteStore(address.substr(7), error);
  // The address is passed on whole, because libpq itself reads both URI prefixes.
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(address, error);
  error = "unknown database address '" + address + "' (sqlite:FILE or postgresql://...)";
  return nullptr;
}

}  // namespace ibserver
