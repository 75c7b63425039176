#pragma once
// Where the reference web API keeps what the game sends. One interface, one
// implementation per database; every statement is prepared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ibserver {

/// One uploaded log record, already validated.
struct LogRecord {
  std::string deviceId;
  std::string recordKey;  ///< "rec:<rec_id>" when the record carries one, else "log:<log_id>"
  int64_t logId = 0;
  std::string ver;
  int clientAb = 0;
  int tzHours = 0, tzMinutes = 0;
  std::string logType;
  std::string fields;  ///< the record's own fields as "key=value&..." in a fixed order
};

struct UserRow {
  std::string deviceId, nickname;
  int headId = 0;
};

struct NicknameRow {
  std::string deviceId, nickname;
  int headId = 0, tzHours = 0, tzMinutes = 0;
};

struct ProgressRow {
  std::string deviceId;
  int maxLevel = 0, score = 0;
};

/// A rank entry as the rank list answer carries it.
struct RankRow {
  int rank = 0;  ///< 1-based; 0 = not ranked
  int value = 0;
  int headId = 0;
  std::string nickname;
};

struct RankLists {
  std::vector<RankRow> level, score;
  RankRow selfLevel, selfScore;
};

/// Every call is safe from any thread; false means a database error (logged
/// in `error`), never a bad request (those never reach the store).
class Store {
 public:
  virtual ~Store() = default;
  /// Adds the record unless one with the same device and record key is stored;
  /// `inserted` tells which.
  virtual bool AddLog(const LogRecord& r, bool& inserted, std::string& error) = 0;
  virtual bool SetUser(const UserRow& u, std::string& error) = 0;
  virtual bool AddNickname(const NicknameRow& n, std::string& error) = 0;
  /// Keeps the larger of the stored and the given values.
  virtual bool SetProgress(const ProgressRow& p, std::string& error) = 0;
  virtual bool GetRanks(const std::string& deviceId, int limit, RankLists& out, std::string& error) = 0;
  virtual bool SetConfig(const std::string& key, const std::string& value, std::string& error) = 0;
  virtual bool GetConfig(const std::string& key, std::optional<std::string>& value, std::string& error) = 0;

  // Inspection (admin command and tests).
  virtual bool Logs(std::vector<LogRecord>& out, std::string& error) = 0;
  virtual bool Users(std::vector<UserRow>& out, std::string& error) = 0;
  virtual bool Nicknames(std::vector<NicknameRow>& out, std::string& error) = 0;
  virtual bool Progress(std::vector<ProgressRow>& out, std::string& error) = 0;
};

/// "sqlite:FILE" or "postgresql://..." (also "postgres://..."); null with
/// `error` set when the address is unknown or the database cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& address, std::string& error);

std::unique_ptr<Store> OpenSqliteStore(const std::string& file, std::string& error);
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, std::string& error);

}  // namespace ibserver
