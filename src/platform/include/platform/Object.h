#pragma once
// Base of everything that lives in the scene, and a checked reference to it.
#include <cassert>
#include <cstddef>
#include <memory>

namespace ib {

/// Scene objects and components. Each carries a life token so that a `Ref`
/// to it turns null when it is destroyed, as game code expects.
class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
  const std::shared_ptr<char>& LifeToken() const { return life_; }

 private:
  std::shared_ptr<char> life_;
};

/// A reference that reads as null once its object is destroyed. Holding one
/// never keeps the object alive.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) : ptr_(p) {   // NOLINT
    if (p) life_ = p->LifeToken();
  }
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}  // NOLINT

  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "Ref: using a null or destroyed object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  operator T*() const { return get(); }  // NOLINT
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  /// The raw pointer, even if destroyed; only for identity comparisons.
  T* raw() const { return ptr_; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

}  // namespace ib
