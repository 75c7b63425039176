#include "data/TimerUtility.h"

#include <exception>
#include <sstream>

#include "platform/Engine.h"

namespace ib {
namespace {

std::string FloatText(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

const BinaryChopUtility<std::shared_ptr<TimerTask>>::getProp kByActionTime = [](const std::shared_ptr<TimerTask>& t) {
  return t->ActionTime;
};

}  // namespace

// ---- TimerTask -----------------------------------------------------------------

void TimerTask::SetTimerTask(float actionTime, TimerAction callback, std::string text) {
  ActionTime = actionTime;
  _callback = std::move(callback);
  comment = std::move(text);
}

void TimerTask::OnAction() {
  if (!_callback) return;
  // Taken out first: the action may cancel or reschedule this very task.
  TimerAction action = std::move(_callback);
  _callback = nullptr;
  try {
    action();
  } catch (const std::exception& e) {
    Log::Error("Timer OnAction Exception:", e.what());
  } catch (...) {
    Log::Error("Timer OnAction Exception:", "an exception that is no std::exception");
  }
}

// ---- TimerUtility --------------------------------------------------------------

float TimerUtility::RealTime() {
  Engine* e = Engine::Current();
  return e ? e->unscaledTime() : 0.0f;
}

void TimerUtility::EnsureStarted() {
  if (_started) return;
  _started = true;
  float now = RealTime();
  lostTime = now;
  cached_realtimeSinceStartup = now;
}

std::shared_ptr<TimerTask> TimerUtility::GetTimerFreeTask() {
  std::shared_ptr<TimerTask> task;
  if (_taskPool.empty()) {
    task = std::make_shared<TimerTask>();
  } else {
    task = std::move(_taskPool.front());
    _taskPool.pop_front();
  }
  task->serial_ = ++_nextSerial;
  return task;
}

void TimerUtility::RecycleTimerTask(std::shared_ptr<TimerTask> task) {
  task->_callback = nullptr;
  _taskPool.push_back(std::move(task));
}

void TimerUtility::InitTimerTaskPool(int initCount) {
  std::lock_guard<std::mutex> lock(_lock);
  EnsureStarted();
  for (int i = 0; i < initCount; ++i) _taskPool.push_back(std::make_shared<TimerTask>());
}

TimerTaskRef TimerUtility::CreateTimerTask(float delayTime, TimerAction callBack, const std::string& comment) {
  TimerAction wrapper = [callBack = std::move(callBack)] {
    try {
      if (callBack) callBack();
    } catch (const std::exception& e) {
      Log::Error("CreateTimerTask ", e.what());
    } catch (...) {
      Log::Error("CreateTimerTask ", "an exception that is no std::exception");
    }
  };
  // The pool is shared with OnUpdate, which may run on another thread than
  // this call: it is taken under the same lock as the list.
  std::lock_guard<std::mutex> lock(_lock);
  EnsureStarted();
  std::shared_ptr<TimerTask> task = GetTimerFreeTask();
  task->SetTimerTask(cached_realtimeSinceStartup - deltaTime + delayTime, std::move(wrapper),
                     comment + " " + FloatText(cached_realtimeSinceStartup));
  int at = BinaryChopUtility<std::shared_ptr<TimerTask>>::BinaryChop(task, _timerList, kByActionTime);
  _timerList.insert(_timerList.begin() + at, task);
  return TimerTaskRef(task, task->serial_);
}

void TimerUtility::ClearTimerTask(const TimerTaskRef& timerTask) {
  std::lock_guard<std::mutex> lock(_lock);
  TimerTask* t = timerTask.get();
  if (!t) return;
  for (auto it = _timerList.begin(); it != _timerList.end(); ++it)
    if (it->get() == t) {
      _timerList.erase(it);
      return;
    }
}

void TimerUtility::Clear() {
  std::lock_guard<std::mutex> lock(_lock);
  _timerList.clear();
}

void TimerUtility::OnApplicationFocus(bool bFocus) {
  std::lock_guard<std::mutex> lock(_lock);
  EnsureStarted();
  // Repeated reports of the same state change nothing: a second "gained"
  // would otherwise count focused time as time away.
  if (bFocus == _focused) return;
  _focused = bFocus;
  float now = RealTime();
  if (bFocus)
    deltaTime += now - lostTime;
  else
    lostTime = now;
}

float TimerUtility::TimerClock() {
  std::lock_guard<std::mutex> lock(_lock);
  EnsureStarted();
  // Without focus the clock stands still where focus was lost.
  return (_focused ? RealTime() : lostTime) - deltaTime;
}

void TimerUtility::OnUpdate() {
  std::vector<std::shared_ptr<TimerTask>> due;
  due.swap(lstTimeMask);  // reuses the list's storage; a nested call gets its own
  due.clear();
  {
    std::lock_guard<std::mutex> lock(_lock);
    EnsureStarted();
    float now = RealTime();
    cached_realtimeSinceStartup = now;
    float clock = (_focused ? now : lostTime) - deltaTime;
    size_t n = 0;
    while (n < _timerList.size() && _timerList[n]->ActionTime <= clock) ++n;
    due.assign(_timerList.begin(), _timerList.begin() + static_cast<std::ptrdiff_t>(n));
    _timerList.erase(_timerList.begin(), _timerList.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Outside the lock: an action may schedule more tasks. The tasks go back to
  // the pool only after all have run, so that a new task never takes over
  // one whose action is still waiting in this step.
  for (const auto& task : due) task->OnAction();
  {
    std::lock_guard<std::mutex> lock(_lock);
    for (auto& task : due) RecycleTimerTask(task);
  }
  due.clear();
  lstTimeMask.swap(due);
}

int TimerUtility::PendingCount() {
  std::lock_guard<std::mutex> lock(_lock);
  return static_cast<int>(_timerList.size());
}

int TimerUtility::PoolCount() {
  std::lock_guard<std::mutex> lock(_lock);
  return static_cast<int>(_taskPool.size());
}

void TimerUtility::Reset() {
  std::lock_guard<std::mutex> lock(_lock);
  _timerList.clear();
  _taskPool.clear();
  lstTimeMask.clear();
  lostTime = deltaTime = cached_realtimeSinceStartup = 0;
  _started = false;
  _focused = true;
}

}  // namespace ib
