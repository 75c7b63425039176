/*
 * Queues functions under a mutex and runs them on the thread that calls RunFrameTasks: posted ones
 * once, pollers on each call until removed.
 */
#include "platform/MainThread.h"

#include <map>
#include <mutex>
#include <vector>

namespace ib {
namespace {
struct State {
  std::mutex mutex;
  std::vector<std::function<void()>> posted;
  std::map<int, std::function<void()>> pollers;
  int nextId = 1;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void MainThread::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().posted.push_back(std::move(fn));
}

int MainThread::AddPoller(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int id = S().nextId++;
  S().pollers[id] = std::move(fn);
  return id;
}

void MainThread::RemovePoller(int id) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().pollers.erase(id);
}

void MainThread::RunFrameTasks() {
  std::vector<std::function<void()>> posted;
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Swapping empties the shared queue, so a function posted while these run waits for the next
    // call.
    posted.swap(S().posted);
    for (auto& [id, fn] : S().pollers) ids.push_back(id);
  }
  for (auto& fn : posted) fn();
  // Pollers may add or remove pollers while they run.
  for (int id : ids) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(S().mutex);
      auto it = S().pollers.find(id);
      if (it == S().pollers.end()) continue;
      // The copy keeps the function alive if it removes itself while running.
      fn = it->second;
    }
    fn();
  }
}

void MainThread::Reset() {
  std::lock_guard<std::mutex> lock(S().mutex);
  // nextId is left alone, so an id from before the reset cannot match a poller added later.
  S().posted.clear();
  S().pollers.clear();
}

}  // namespace ib
