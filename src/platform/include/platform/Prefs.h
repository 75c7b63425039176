#pragma once
// The player's preference store: what the game remembers between runs.
#include <cstdint>
#include <string>

namespace ib {

/// String keys with int, float or string values, kept in one SQLite file in
/// the data folder ("prefs.db"). Every set is on disk when it returns (or,
/// inside a Batch, when the batch ends), so a crash loses nothing already
/// reported. The three value types are distinct:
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
  /// Nothing to do: every set is already written. Kept for callers that ask.
  static void Save() {}

  /// While one is alive, sets and deletes are kept in memory (reads see them)
  /// and go to the disk together, in one synced commit, when the last ends:
  /// for a step that stores several values at once.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
};

}  // namespace ib
