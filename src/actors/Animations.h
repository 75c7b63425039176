#pragma once
// The animation requests of the two characters. The level script maps each
// request onto the character's state machine, face and sounds.

namespace ib {

/// What the boy is asked to show.
enum class EAnimation {
  Idle = 0,
  Happy = 1,
  Run = 2,
  Drop = 3,
  Cry = 4,
  DropEnd = 5,
  Slip = 6,
  ParkourLeft = 7,
  ParkourRight = 8,
  Shake = 9,
  FlyLeft = 10,
  FlyRight = 11,
};

/// What the girl is asked to show.
enum class EAnimation_GIRL {
  Idle = 0,
  Idle02 = 1,
  Idle03 = 2,
  HaQian = 3,
  Shake = 4,
  Drop = 5,
  TanZuo = 6,
  Happy = 7,
  Cry = 8,
};

/// The request's name for messages ("Drop", "TanZuo"); "?" for a value outside the list.
const char* AnimationName(EAnimation a);
const char* AnimationName(EAnimation_GIRL a);

}  // namespace ib
