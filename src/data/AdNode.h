#pragma once
#include <cstdint>

namespace ib {

/// Ad records of the gameplay log.
struct AdNode {
  /// What a watched ad pays for.
  enum class ADWELFARE : int32_t {
    NONE = 0,
    CATEGORY = 1,
    COIN = 2,
    IDEA = 3,
    PROMPT = 4,
    STAR = 5,
    WHEEL = 6,
    RWARDBOX = 7
  };
  ADWELFARE adWelfare = ADWELFARE::NONE;
  int32_t level = 0;
};

}  // namespace ib
