#pragma once
// Delayed one-shot actions on the main thread. The timer clock is real time
// without the spans the application spent without focus: the game's time
// scale (lowered while drawing) does not slow it, and time in the background
// does not count toward a delay. The game controller calls OnUpdate() after
// every frame and forwards focus changes; CreateTimerTask may be called from
// any thread (the ad network's reward callback arrives on its own).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace ib {

/// An action to run later; takes nothing, returns nothing.
using TimerAction = std::function<void()>;

/// Insertion indices into lists kept sorted by a float key.
template <class T>
class BinaryChopUtility {
 public:
  using getProp = std::function<float(const T&)>;

  /// Where `destItem` goes in a list ascending by key: after every equal key,
  /// so equal keys keep their insertion order. -1 (logged) without a key function.
  static int BinaryChop(const T& destItem, const std::vector<T>& srcItemArray, const getProp& getItem) {
    return Chop(destItem, srcItemArray, getItem, false);
  }
  /// The same for a list descending by key.
  static int BinaryChopMaxToMin(const T& destItem, const std::vector<T>& srcItemArray, const getProp& getItem) {
    return Chop(destItem, srcItemArray, getItem, true);
  }

 private:
  static int Chop(const T& destItem, const std::vector<T>& list, const getProp& getItem, bool descending) {
    if (!getItem) {
      Log::Error("BinaryChopUtility.BinaryChop getItem is Null!! ");
      return -1;
    }
    const int count = static_cast<int>(list.size());
    if (count == 0) return 0;
    const float key = getItem(destItem);
    // "before" and "after" in the list's own order.
    auto before = [descending](float a, float b) { return descending ? a > b : a < b; };
    if (before(key, getItem(list.front()))) return 0;
    if (!before(key, getItem(list.back()))) return count;
    int low = 0, high = count - 1;
    while (high - low >= 2) {
      int middle = (high + low) / 2;
      float m = getItem(list[static_cast<size_t>(middle)]);
      if (before(key, m)) {
        high = middle;
      } else if (before(m, key)) {
        low = middle;
      } else {
        int i = middle;
        while (i < count && !before(key, getItem(list[static_cast<size_t>(i)])) &&
               !before(getItem(list[static_cast<size_t>(i)]), key))
          ++i;
        return i;
      }
    }
    return high;
  }
};

/// A pooled, reusable delayed action.
class TimerTask {
 public:
  /// Timer-clock time (seconds) at or after which the task is due.
  float ActionTime = 0;
  /// The action; empty = nothing to run.
  TimerAction _callback;
  /// The creator's comment, a blank and the real time of creation.
  std::string comment;

  void SetTimerTask(float actionTime, TimerAction callback, std::string comment);
  /// Runs the action; an exception from it is logged ("Timer OnAction Exception:...").
  void OnAction();
  /// Drops the action, so that a later OnAction does nothing.
  void OnCancel() { _callback = nullptr; }

 private:
  friend class TimerUtility;
  friend class TimerTaskRef;
  uint64_t serial_ = 0;  // which scheduling of this pooled task is current
};

/// A handle to one scheduling of a task. Tasks are reused from a pool, so a
/// handle kept after its task ran must not reach the task's next use: it
/// reads null once the task has been taken for another scheduling.
class TimerTaskRef {
 public:
  TimerTaskRef() = default;
  TimerTask* get() const {
    auto t = task_.lock();
    return t && t->serial_ == serial_ ? t.get() : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  TimerTask* operator->() const { return get(); }

 private:
  friend class TimerUtility;
  TimerTaskRef(const std::shared_ptr<TimerTask>& task, uint64_t serial) : task_(task), serial_(serial) {}
  std::weak_ptr<TimerTask> task_;
  uint64_t serial_ = 0;
};

class TimerUtility {
 public:
  TimerUtility() = delete;

  /// Puts `initCount` new tasks into the pool (the game controller makes 20).
  static void InitTimerTaskPool(int initCount);
  /// Runs `callBack` after `delayTime` seconds of timer clock, counted from
  /// the last OnUpdate. An exception from it is logged ("CreateTimerTask ...").
  static TimerTaskRef CreateTimerTask(float delayTime, TimerAction callBack, const std::string& comment);
  /// Unschedules the task; nothing when it already ran, was cleared or is null.
  static void ClearTimerTask(const TimerTaskRef& timerTask);
  /// Unschedules every task.
  static void Clear();
  /// Focus lost: the clock stops counting; focus gained: it counts again.
  static void OnApplicationFocus(bool bFocus);
  /// Runs every due task, in due order (equal times in creation order).
  /// Call once after every frame.
  static void OnUpdate();

  /// Timer clock now: real time minus the time spent without focus.
  static float TimerClock();
  static int PendingCount();
  static int PoolCount();
  /// Forgets every task, the pool and the clock (a new engine; tests).
  static void Reset();

 private:
  static float RealTime();
  static void EnsureStarted();
  static std::shared_ptr<TimerTask> GetTimerFreeTask();
  static void RecycleTimerTask(std::shared_ptr<TimerTask> task);

  // Guarded by _lock: the list, the pool and the clock fields.
  inline static std::mutex _lock;
  inline static std::vector<std::shared_ptr<TimerTask>> _timerList;
  inline static std::deque<std::shared_ptr<TimerTask>> _taskPool;
  inline static float lostTime = 0;
  inline static float deltaTime = 0;
  inline static float cached_realtimeSinceStartup = 0;
  inline static bool _started = false;
  inline static bool _focused = true;
  inline static uint64_t _nextSerial = 0;
  // Main thread only.
  inline static std::vector<std::shared_ptr<TimerTask>> lstTimeMask;
};

}  // namespace ib
