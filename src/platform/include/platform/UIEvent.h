#pragma once
// A list of listeners that widgets call when something happens (a click, a
// new value). Screens bind their handlers in code when they are created;
// listeners are never read from files and never copied by Instantiate.
#include <cstddef>
#include <functional>
#include <vector>

namespace ib {

/// Listeners called in the order they were added. A listener may add or
/// remove listeners while the event runs: the change takes effect on the
/// next Invoke, the running call goes through the list as it was.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UIEvent() = default;
  // A copied widget starts without listeners (its screen binds its own).
  UIEvent(const UIEvent&) {}
  UIEvent& operator=(const UIEvent&) { return *this; }

  /// Adds a listener; returns an id for RemoveListener.
  int AddListener(Listener fn) {
    listeners_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  void RemoveListener(int id) {
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].id == id) {
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    auto copy = listeners_;  // listeners may change the list (a click that rebinds its button)
    for (auto& l : copy)
      if (l.fn) l.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace ib
