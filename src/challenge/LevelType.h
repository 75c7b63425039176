#pragma once

namespace ib {

/// What kind of level is loaded: a puzzle level or one of the challenge modes.
enum class ELEVELTYPE { COMMON_LEVEL = 0, ICE_LEVEL = 1, BALL_LEVEL = 2 };

}  // namespace ib
