// Box2D's step timer, in place of its own (libbox2d calls these members
// through its symbol table, so the first definition loaded wins). The layout
// stays Box2D's: the start is kept in m_start_sec as steady-clock
// nanoseconds, or 0 while profiling is off.
#include "StepClock.h"

#include <box2d/b2_timer.h>

#include <atomic>
#include <chrono>

namespace ib::physics {
namespace {

std::atomic<bool> profiling{false};

unsigned long long Now() {
  return static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

void SetStepProfiling(bool on) { profiling.store(on, std::memory_order_relaxed); }
bool StepProfiling() { return profiling.load(std::memory_order_relaxed); }

}  // namespace ib::physics

b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
  m_start_sec = ib::physics::StepProfiling() ? ib::physics::Now() : 0;
  m_start_usec = 0;
}

float b2Timer::GetMilliseconds() const {
  // A timer started while profiling was off reads 0, even once it is on.
  if (m_start_sec == 0 || !ib::physics::StepProfiling()) return 0;
  return static_cast<float>(static_cast<double>(ib::physics::Now() - m_start_sec) * 1e-6);
}
