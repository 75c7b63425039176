#pragma once
// Hand-off from worker threads to the frame loop, and per-frame pollers for
// services that finish work over several frames (bundle loads, web answers).
#include <functional>

namespace ib {

class MainThread {
 public:
  /// Queues `fn` to run on the frame loop (thread-safe; callable from any thread).
  static void Post(std::function<void()> fn);
  /// Adds a function the frame loop calls once a frame; returns an id for RemovePoller.
  static int AddPoller(std::function<void()> fn);
  static void RemovePoller(int id);
  /// Runs the posted functions and the pollers; the frame loop calls it once a
  /// frame, before the every-frame callbacks. Tests without an engine may call it.
  static void RunFrameTasks();
  /// Drops queued functions and pollers (a new engine starts clean).
  static void Reset();
};

}  // namespace ib
