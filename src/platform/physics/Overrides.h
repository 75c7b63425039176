#pragma once
// Which physics callbacks a component's class implements, so that the event
// dispatch can skip receivers that would only run the empty base version,
// and skip building contact data nobody reads.
//
// The answer comes from the class's virtual table: the slot of each callback
// (from the member pointer, as the Itanium and ARM C++ ABIs lay it out) holds
// the base function unless the class overrides it. A self-check at start-up
// confirms the layout; where it fails, or on another ABI, every component
// counts as implementing every callback (always correct, only slower).
#include "platform/GameObject.h"

namespace ib::physics {

enum Callback {
  kTriggerEnter,
  kTriggerStay,
  kTriggerExit,
  kCollisionEnter,
  kCollisionStay,
  kCollisionExit,
  kCallbacks
};

class Overrides {
 public:
  static const Overrides& Get();
  /// True when `c`'s class implements the callback (or when that cannot be told).
  bool Has(const Component* c, Callback which) const {
    if (!known_) return true;
    void* const* table = *reinterpret_cast<void* const* const*>(c);
    return table[slot_[which]] != base_[which];
  }
  bool known() const { return known_; }

 private:
  Overrides();
  bool known_ = false;
  int slot_[kCallbacks] = {};
  void* base_[kCallbacks] = {};
};

}  // namespace ib::physics
