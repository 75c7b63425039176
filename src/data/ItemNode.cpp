/*
 * Keeps the receiver in a function-local static, so SetSink works even during static
 * initialisation elsewhere.
 */
#include "data/ItemNode.h"

#include <utility>

namespace ib {
namespace {
ItemLog::Sink& SinkSlot() {
  static ItemLog::Sink sink;
  return sink;
}
}  // namespace

void ItemLog::SetSink(Sink sink) { SinkSlot() = std::move(sink); }

void ItemLog::Send(const ItemNode& node) {
  if (SinkSlot()) SinkSlot()(node);
}

}  // namespace ib
