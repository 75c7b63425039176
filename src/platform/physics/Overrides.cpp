#include "Overrides.h"

#include <cstdint>
#include <cstring>

namespace ib::physics {
namespace {

// A virtual member pointer holds the function's offset in the virtual table:
// plus one on Itanium (x86), with the virtual flag in the adjustment on ARM.
template <class M>
int SlotOf(M pmf) {
#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__))
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } r;
  static_assert(sizeof(M) == sizeof(Rep), "unexpected member pointer size");
  std::memcpy(&r, &pmf, sizeof r);
#if defined(__aarch64__) || defined(__arm__)
  if (!(r.adj & 1)) return -1;
  return static_cast<int>(r.ptr / sizeof(void*));
#else
  if (!(r.ptr & 1)) return -1;
  return static_cast<int>((r.ptr - 1) / sizeof(void*));
#endif
#else
  (void)pmf;
  return -1;
#endif
}

struct Plain final : Component {};
struct Listens final : Component {
  void OnTriggerStay2D(Collider2D*) override {}
  void OnCollisionExit2D(const Collision2D&) override {}
};

}  // namespace

const Overrides& Overrides::Get() {
  static const Overrides table;
  return table;
}

Overrides::Overrides() {
  int slots[kCallbacks] = {SlotOf(&Component::OnTriggerEnter2D),  SlotOf(&Component::OnTriggerStay2D),
                           SlotOf(&Component::OnTriggerExit2D),   SlotOf(&Component::OnCollisionEnter2D),
                           SlotOf(&Component::OnCollisionStay2D), SlotOf(&Component::OnCollisionExit2D)};
  for (int s : slots)
    if (s < 0 || s > 64) return;
  Plain plain;
  void* const* table = *reinterpret_cast<void* const* const*>(static_cast<Component*>(&plain));
  for (int i = 0; i < kCallbacks; ++i) {
    slot_[i] = slots[i];
    base_[i] = table[slots[i]];
  }
  known_ = true;
  // The layout must tell a class that listens from one that does not.
  Listens listens;
  bool ok = !Has(&plain, kTriggerStay) && !Has(&plain, kCollisionExit) && Has(&listens, kTriggerStay) &&
            Has(&listens, kCollisionExit) && !Has(&listens, kTriggerEnter) && !Has(&listens, kCollisionStay);
  known_ = ok;
}

}  // namespace ib::physics
