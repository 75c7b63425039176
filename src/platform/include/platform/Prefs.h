#pragma once
// The player's preference store: what the game remembers between runs.
#include <cstdint>
#include <string>

namespace ib {

/// String keys with int, float or string values, kept in one SQLite file in
/// the data folder ("prefs.db"). Every set is on disk when it returns, so a
/// crash loses nothing already reported; a Batch is written off the caller's
/// thread once it ends (see IsWriting). The three value types are distinct:
/// reading a key as another type than it was set with gives the default.
/// A damaged file, or one whose table we did not lay out, is moved aside and
/// a fresh store starts. When the disk refuses writes the values live on in
/// memory and are written as soon as a later write succeeds; a store that
/// cannot be opened for writing at all (read-only or full folder) is read as
/// it stands and keeps new values in memory for the run. Thread-safe; reads
/// are served from memory.
class PlayerPrefs {
 public:
  /// Opens (or creates) the store at `path`; ":memory:" keeps it in memory.
  /// Closes the one open before. Without a call the first use opens
  /// AppInfo::DataPath() + "/prefs.db".
  static void Open(const std::string& path);
  static void Close();
  /// The file in use ("" when none is open yet).
  static std::string Path();
  /// False while the store runs in memory only because its file refused writes.
  static bool IsDurable();

  static bool HasKey(const std::string& key);
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  static void SetInt(const std::string& key, int32_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Waits until every ended batch is on disk (or refused by it).
  static void Save();
  /// True while an ended batch is still being written: what must not be
  /// shown as kept before it is on disk waits for this to turn false.
  static bool IsWriting();

  /// While one is alive, sets and deletes are kept in memory (reads see them)
  /// and go to the disk together, in one synced commit, when the last ends:
  /// for a step that stores several values at once. The commit runs on a
  /// writer thread, so ending the batch does not wait for the disk; a later
  /// set is written after it, and a failed commit keeps the values in memory.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
};

}  // namespace ib
