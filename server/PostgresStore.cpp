// The store for a deployment that outgrows one machine: several server
// processes share one PostgreSQL database. A small pool of connections, each
// with every statement prepared once.
#include <libpq-fe.h>

#include <cstdlib>
#include <functional>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Store.h"

namespace ibserver {

namespace {

// Keeps logs, users, nicknames, progress and settings in PostgreSQL through libpq, behind the
// Store interface. Opening fills a pool: the first connection creates the tables, then each
// connection prepares the whole statement list by name. A store call turns its arguments into
// text, and Exec borrows a connection, runs the named statement, hands the rows to a callback and
// gives the connection back. Calls from several threads thus run side by side up to the pool's
// size, and further ones wait. The mutex guards just the free list, since a borrowed connection
// belongs to one thread at a time.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS logs (
  id BIGSERIAL PRIMARY KEY,
  device_id TEXT NOT NULL, record_key TEXT NOT NULL, log_id BIGINT NOT NULL,
  ver TEXT NOT NULL, client_ab INTEGER NOT NULL, tz_hours INTEGER NOT NULL, tz_minutes INTEGER NOT NULL,
  log_type TEXT NOT NULL, fields TEXT NOT NULL,
  received_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  UNIQUE (device_id, record_key));
CREATE TABLE IF NOT EXISTS users (
  device_id TEXT PRIMARY KEY, nickname TEXT NOT NULL, head_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nicknames (
  id BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL, nickname TEXT NOT NULL,
  head_id INTEGER NOT NULL, tz_hours INTEGER NOT NULL, tz_minutes INTEGER NOT NULL,
  received_at TIMESTAMPTZ NOT NULL DEFAULT now());
CREATE TABLE IF NOT EXISTS progress (
  seq BIGSERIAL PRIMARY KEY, device_id TEXT NOT NULL UNIQUE,
  max_level INTEGER NOT NULL, score INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS progress_level ON progress (max_level DESC, seq);
CREATE INDEX IF NOT EXISTS progress_score ON progress (score DESC, seq);
CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// The self-rank query of one ranked column (a fixed name, never outside input).
std::string SelfRank(const std::string& c) {
  // The rank is one plus the number of rows ahead: those with a larger value, and those with an
  // equal value but a smaller seq. With values 90, 70, 70 at seq 1, 2, 3, the device at seq 3 has
  // one larger and one earlier equal row, so it gets 2 + 1 = 3. The tie rule must match the ORDER
  // BY in TopRank, or a device's own rank would disagree with its place in the list.
  return "SELECT p." + c + ", (SELECT count(*) FROM progress q WHERE q." + c + " > p." + c + " OR (q." + c + " = p." +
         c + " AND q.seq < p.seq)) + 1 FROM progress p WHERE p.device_id = $1";
}
std::string TopRank(const std::string& c) {
  // The left join keeps a device that has progress but no users row; coalesce then gives it head 0
  // and an empty nickname. Ordering ties by seq makes the list stable between calls.
  return "SELECT p." + c +
         ", coalesce(u.head_id, 0), coalesce(u.nickname, '') FROM progress p LEFT JOIN users u "
         "ON u.device_id = p.device_id ORDER BY p." +
         c + " DESC, p.seq LIMIT $1";
}

const std::vector<std::pair<const char*, std::string>>& Statements() {
  // Built once, on first use, and shared by all connections. The parameters are numbered in the
  // order in which the store methods list their values, and the readers pick columns by position,
  // so a change here must be made there too.
  static const std::vector<std::pair<const char*, std::string>> s = {
      {"add_log",
       "INSERT INTO logs (device_id, record_key, log_id, ver, client_ab, tz_hours, tz_minutes, log_type, fields) "
       "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (device_id, record_key) DO NOTHING"},
      {"set_user",
       "INSERT INTO users (device_id, nickname, head_id) VALUES ($1, $2, $3) ON CONFLICT (device_id) DO UPDATE SET "
       "nickname = EXCLUDED.nickname, head_id = EXCLUDED.head_id"},
      {"add_nickname",
       "INSERT INTO nicknames (device_id, nickname, head_id, tz_hours, tz_minutes) VALUES ($1, $2, $3, $4, $5)"},
      {"set_progress",
       "INSERT INTO progress (device_id, max_level, score) VALUES ($1, $2, $3) ON CONFLICT (device_id) DO UPDATE "
       "SET max_level = GREATEST(progress.max_level, EXCLUDED.max_level), "
       "score = GREATEST(progress.score, EXCLUDED.score)"},
      {"top_level", TopRank("max_level")},
      {"top_score", TopRank("score")},
      {"self_level", SelfRank("max_level")},
      {"self_score", SelfRank("score")},
      {"set_config",
       "INSERT INTO config (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value"},
      {"get_config", "SELECT value FROM config WHERE key = $1"},
      {"all_logs",
       "SELECT device_id, record_key, log_id, ver, client_ab, tz_hours, tz_minutes, log_type, fields FROM logs "
       "ORDER BY id"},
      {"all_users", "SELECT device_id, nickname, head_id FROM users ORDER BY device_id"},
      {"all_nicknames", "SELECT device_id, nickname, head_id, tz_hours, tz_minutes FROM nicknames ORDER BY id"},
      {"all_progress", "SELECT device_id, max_level, score FROM progress ORDER BY seq"},
  };
  return s;
}

// One result, cleared when it goes.
class Result {
 public:
  // Takes ownership of the result. A null one is harmless: libpq reports it as a fatal error, and
  // PQclear ignores it.
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  bool Ok() const {
    auto s = PQresultStatus(r_);
    // Statements without rows end in COMMAND_OK, queries in TUPLES_OK, even when a query finds
    // nothing.
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(r_); }
  std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
  // Exec asks for results in text format, so numbers arrive as decimal digits and are parsed here.
  int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  // The affected row count as digits, for example "1" after an insert and "0" when ON CONFLICT DO
  // NOTHING skipped it.
  std::string Affected() const { return PQcmdTuples(r_); }
  std::string Error() const { return PQresultErrorMessage(r_); }

 private:
  PGresult* r_;
};

bool Prepare(PGconn* c, std::string& error) {
  for (const auto& [name, sql] : Statements()) {
    // Prepared statements belong to one server session, so this must run on each connection, and
    // again after a reset. No parameter types are given; the server infers them from the columns
    // and expressions they are used with.
    Result r(PQprepare(c, name, sql.c_str(), 0, nullptr));
    if (!r.Ok()) return error = std::string(name) + ": " + r.Error(), false;
  }
  return true;
}

class PostgresStore : public Store {
 public:
  ~PostgresStore() override {
    // all_ owns the connections and free_ merely lends them out, so each is closed once. No call
    // may still be running at this point.
    for (PGconn* c : all_) PQfinish(c);
  }

  // Needs at least one connection, because Acquire would otherwise wait forever. On failure the
  // connections already in all_ are left to the destructor, while the one in hand is closed here,
  // as it is not yet in the list.
  bool Open(const std::string& conninfo, int connections, std::string& error) {
    conninfo_ = conninfo;
    for (int i = 0; i < connections; ++i) {
      PGconn* c = Connect(error);
      if (!c) return false;
      // The tables have to exist before Prepare, since the server checks table and column names
      // when it prepares a statement. One connection is enough for that; the later ones find the
      // tables in place.
      if (i == 0 && !Schema(c, error)) return PQfinish(c), false;
      if (!Prepare(c, error)) return PQfinish(c), false;
      all_.push_back(c);
      free_.push_back(c);
    }
    return true;
  }

  bool AddLog(const LogRecord& r, bool& inserted, std::string& error) override {
    // A repeated device and record key is no error: the call succeeds with `inserted` false. When
    // the statement fails, `inserted` keeps its former value.
    return Exec("add_log",
                {r.deviceId, r.recordKey, std::to_string(r.logId), r.ver, std::to_string(r.clientAb),
                 std::to_string(r.tzHours), std::to_string(r.tzMinutes), r.logType, r.fields},
                error, [&](const Result& res) { inserted = res.Affected() == "1"; });
  }
  bool SetUser(const UserRow& u, std::string& error) override {
    return Exec("set_user", {u.deviceId, u.nickname, std::to_string(u.headId)}, error);
  }
  bool AddNickname(const NicknameRow& n, std::string& error) override {
    return Exec(
        "add_nickname",
        {n.deviceId, n.nickname, std::to_string(n.headId), std::to_string(n.tzHours), std::to_string(n.tzMinutes)},
        error);
  }
  bool SetProgress(const ProgressRow& p, std::string& error) override {
    // The statement takes the maximum of each column on its own: stored (level 10, score 500) and
    // given (12, 300) become (12, 500). An update leaves seq alone, so a device keeps its place
    // among ties from its first insert.
    return Exec("set_progress", {p.deviceId, std::to_string(p.maxLevel), std::to_string(p.score)}, error);
  }
  bool GetRanks(const std::string& deviceId, int limit, RankLists& out, std::string& error) override {
    out = RankLists();
    // Rows arrive already sorted, so the rank is simply the row index plus one.
    auto top = [&](const char* name, std::vector<RankRow>& rows) {
      return Exec(name, {std::to_string(limit)}, error, [&](const Result& r) {
        for (int i = 0; i < r.Rows(); ++i)
          rows.push_back({i + 1, static_cast<int>(r.Int(i, 0)), static_cast<int>(r.Int(i, 1)), r.Text(i, 2)});
      });
    };
    auto self = [&](const char* name, RankRow& row) {
      return Exec(name, {deviceId}, error, [&](const Result& r) {
        // A device without progress is not an error; its row keeps rank 0, which means not ranked.
        if (r.Rows() == 0) return;
        row.value = static_cast<int>(r.Int(0, 0));
        row.rank = static_cast<int>(r.Int(0, 1));
      });
    };
    // The chain stops at the first failing query, so `error` holds that query's message and the
    // later lists stay empty.
    return top("top_level", out.level) && top("top_score", out.score) && self("self_level", out.selfLevel) &&
           self("self_score", out.selfScore);
  }
  bool SetConfig(const std::string& key, const std::string& value, std::string& error) override {
    return Exec("set_config", {key, value}, error);
  }
  bool GetConfig(const std::string& key, std::optional<std::string>& value, std::string& error) override {
    value.reset();
    return Exec("get_config", {key}, error, [&](const Result& r) {
      // A missing key still returns true, with `value` left empty; false is kept for database
      // errors.
      if (r.Rows() > 0) value = r.Text(0, 0);
    });
  }
  bool Logs(std::vector<LogRecord>& out, std::string& error) override {
    out.clear();
    return Exec("all_logs", {}, error, [&](const Result& r) {
      for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Text(i, 0), r.Text(i, 1), r.Int(i, 2), r.Text(i, 3), static_cast<int>(r.Int(i, 4)),
                       static_cast<int>(r.Int(i, 5)), static_cast<int>(r.Int(i, 6)), r.Text(i, 7), r.Text(i, 8)});
    });
  }
  bool Users(std::vector<UserRow>& out, std::string& error) override {
    out.clear();
    return Exec("all_users", {}, error, [&](const Result& r) {
      for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Text(i, 0), r.Text(i, 1), static_cast<int>(r.Int(i, 2))});
    });
  }
  bool Nicknames(std::vector<NicknameRow>& out, std::string& error) override {
    out.clear();
    return Exec("all_nicknames", {}, error, [&](const Result& r) {
      for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Text(i, 0), r.Text(i, 1), static_cast<int>(r.Int(i, 2)), static_cast<int>(r.Int(i, 3)),
                       static_cast<int>(r.Int(i, 4))});
    });
  }
  bool Progress(std::vector<ProgressRow>& out, std::string& error) override {
    out.clear();
    return Exec("all_progress", {}, error, [&](const Result& r) {
      for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Text(i, 0), static_cast<int>(r.Int(i, 1)), static_cast<int>(r.Int(i, 2))});
    });
  }

 private:
  PGconn* Connect(std::string& error) {
    PGconn* c = PQconnectdb(conninfo_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      // The message is owned by the connection, so it is copied before PQfinish frees it.
      error = PQerrorMessage(c);
      PQfinish(c);
      return nullptr;
    }
    return c;
  }

  // Several processes may start at once: one of them makes the tables at a time.
  static bool Schema(PGconn* c, std::string& error) {
    // The lock belongs to the session, not to a transaction, so it outlasts a failed schema run
    // and is released explicitly before that result is looked at. The number has to be the same in
    // all processes that share the database. The schema text goes out as one PQexec, which
    // PostgreSQL runs as a single transaction, so a failure leaves no half-made set of tables.
    Result lock(PQexec(c, "SELECT pg_advisory_lock(727401)"));
    Result made(PQexec(c, kSchema));
    Result unlock(PQexec(c, "SELECT pg_advisory_unlock(727401)"));
    if (!made.Ok()) return error = made.Error(), false;
    return true;
  }

  // Runs one prepared statement on a borrowed connection. `read` is called on success only and
  // while the connection is still held, so it must not start another Exec: with all connections
  // held that way, each would wait for the others.
  bool Exec(const char* name, const std::vector<std::string>& params, std::string& error,
            const std::function<void(const Result&)>& read = nullptr) {
    PGconn* c = Acquire();
    std::vector<const char*> values;
    // These pointers refer into `params`, which outlives the call. The null length and format
    // arrays mean that all values are NUL-terminated text.
    for (const std::string& p : params) values.push_back(p.c_str());
    Result r(PQexecPrepared(c, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    bool ok = r.Ok();
    if (!ok) error = r.Error();
    if (ok && read) read(r);
    // A broken connection is made anew, statements and all.
    if (PQstatus(c) != CONNECTION_OK) {
      // The failed call is not repeated; the repair serves the next borrower. The new session has
      // none of the old prepared statements, hence the second Prepare, and its separate string
      // keeps the caller's first error. If the reset fails, the connection still returns to the
      // pool, and the next call that draws it tries again.
      PQreset(c);
      std::string e;
      if (PQstatus(c) == CONNECTION_OK) Prepare(c, e);
    }
    Release(c);
    return ok;
  }

  PGconn* Acquire() {
    std::unique_lock lock(mu_);
    // Blocks without a time limit until a connection is free. The condition is checked under the
    // lock, so spurious wakeups do no harm.
    cv_.wait(lock, [&] { return !free_.empty(); });
    PGconn* c = free_.back();
    free_.pop_back();
    return c;
  }
  void Release(PGconn* c) {
    {
      std::lock_guard lock(mu_);
      free_.push_back(c);
    }
    // Notified after the lock is dropped, so the woken thread can take it at once. One connection
    // came back, so one waiter is enough.
    cv_.notify_one();
  }

  std::string conninfo_;
  std::vector<PGconn*> all_, free_;
  std::mutex mu_;
  std::condition_variable cv_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, std::string& error) {
  auto store = std::make_unique<PostgresStore>();
  // Eight connections, so at most eight statements of this process run at once. On failure the
  // store is destroyed here, which closes those already opened.
  if (!store->Open(conninfo, 8, error)) return nullptr;
  return store;
}

}  // namespace ibserver
