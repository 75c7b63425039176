#pragma once
// Multi-frame game logic on the frame loop: a coroutine suspends with
// co_await on a wait and the engine resumes it after the every-frame pass.
//
//   Coroutine Fade() { co_await WaitForSeconds(1); ...; co_await NextFrame(); }
//   StartCoroutine(Fade());
//
// GCC 12 destroys temporaries inside a co_await expression twice, so never
// write a capturing lambda there: `co_await WaitUntil([req] {...})` frees
// `req` twice. Name the wait first (`auto w = WaitUntil([req] {...}); co_await w;`)
// or use IB_WAIT_UNTIL(pred), which does that.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace ib {

/// What a suspended coroutine waits for.
struct Wait {
  enum Kind { None, Frames, GameTime, RealTime, Until } kind = None;
  int frames = 0;
  double until = 0;
  std::function<bool()> predicate;
};

/// The return type of a coroutine function. Owning: a coroutine that is never
/// started is destroyed with this object.
struct Coroutine {
  struct promise_type {
    Wait* wait = nullptr;  // the running entry's wait slot, set by the scheduler
    std::coroutine_handle<promise_type> parent;
    Coroutine get_return_object() { return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto p = h.promise().parent;
        if (!p) return std::noop_coroutine();
        CurrentChild() = p;
        return p;
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    static std::coroutine_handle<promise_type>& CurrentChild();
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : handle(h) {}
  Coroutine(Coroutine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (handle) handle.destroy();
      handle = std::exchange(o.handle, {});
    }
    return *this;
  }
  ~Coroutine() {
    if (handle) handle.destroy();
  }
  Coroutine(const Coroutine&) = delete;
  Handle release() { return std::exchange(handle, {}); }

  // Awaiting a coroutine runs it to its end inside the awaiting one.
  bool await_ready() const noexcept { return !handle || handle.done(); }
  std::coroutine_handle<> await_suspend(Handle awaiting) noexcept {
    handle.promise().parent = awaiting;
    handle.promise().wait = awaiting.promise().wait;
    CurrentChild() = handle;
    return handle;
  }
  void await_resume() noexcept {}

  /// The innermost coroutine the scheduler must resume next (set while running).
  static Handle& CurrentChild() { return promise_type::CurrentChild(); }

  Handle handle;
};

/// Base of the wait awaitables: stores the wait in the running coroutine's slot.
struct WaitAwaiter {
  Wait w;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) noexcept {
    if (h.promise().wait) *h.promise().wait = std::move(w);
  }
  void await_resume() noexcept {}
};

/// Resumes on the next frame.
inline WaitAwaiter NextFrame() { return {Wait{Wait::Frames, 1, 0, {}}}; }
inline WaitAwaiter WaitFrames(int n) { return {Wait{Wait::Frames, n < 1 ? 1 : n, 0, {}}}; }
/// Seconds of game time (scaled by the time scale).
WaitAwaiter WaitForSeconds(float seconds);
/// Seconds of real time.
WaitAwaiter WaitForSecondsRealtime(float seconds);
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {Wait{Wait::Until, 0, 0, std::move(pred)}}; }
inline WaitAwaiter WaitWhile(std::function<bool()> pred) {
  return {Wait{Wait::Until, 0, 0, [p = std::move(pred)] { return !p(); }}};
}

}  // namespace ib

/// Waits until `pred` is true, with the predicate outside the co_await expression.
#define IB_WAIT_UNTIL(pred)                              \
  do {                                                   \
    auto ib_wait_until_awaiter_ = ::ib::WaitUntil(pred); \
    co_await ib_wait_until_awaiter_;                     \
  } while (0)
