#pragma once
// What the rectangle shapes ask of the running game for their fill tint. The
// level background controller installs the answers; while nothing is
// installed shapes keep their authored colours.
#include <functional>
#include <optional>

#include "platform/Math.h"

namespace ib {

struct ShapeLevelHost {
  /// True in the developers' test scene, where shapes are never tinted.
  std::function<bool()> testscene;
  /// The shape colour of the current level background (clear when no
  /// background item is current); nothing when there is no background controller.
  std::function<std::optional<Color>()> GetRectColor;

  /// Makes `host` the one the shapes ask (replacing any earlier one).
  static void Install(ShapeLevelHost host);
  static void Clear();
  /// The installed host, or null.
  static const ShapeLevelHost* Current();
};

}  // namespace ib
