#pragma once
// The gameplay-log record of a change of coins, ideas or items, and the hook
// through which the data store hands such records to the gameplay log.
#include <cstdint>
#include <functional>

namespace ib {

/// A change of coins, ideas or an item, with the balances after it.
struct ItemNode {
  enum class ITEM_TYPE : int32_t { NONE = 0, COIN = 1, IDEA = 2, EXTERIOR = 3 };
  enum class CHANGE_TYPE : int32_t { NONE = 0, GAIN = 1, CONSUME = 2 };
  enum class GAIN_TYPE : int32_t { NONE = 0, AD = 1, SHOP = 2, RWARDBOX = 3, WHEELSURF = 4 };
  /// IDEA: spent on a hint.
  enum class CONSUME_TYPE : int32_t { NONE = 0, SHOP = 1, IDEA = 2 };

  int32_t ItemType = 0;
  int32_t ChangeType = 0;
  int32_t GainType = 0;
  int32_t ConsumeType = 0;
  int32_t CoinCount = 0;
  int32_t IdeaCount = 0;
  int32_t Categories = 0;
  int32_t Index = 0;

  bool operator==(const ItemNode&) const = default;
};

/// Where item records go. The gameplay log installs its SendItem at start-up;
/// until then records are dropped. Main thread only.
class ItemLog {
 public:
  using Sink = std::function<void(const ItemNode&)>;
  /// Replaces the receiver; an empty function detaches it.
  static void SetSink(Sink sink);
  /// Hands one record to the receiver, if any.
  static void Send(const ItemNode& node);
};

}  // namespace ib
