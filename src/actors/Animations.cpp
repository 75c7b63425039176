/*
 * Uses the enum's number as an index into a name table, so each table must keep the order of its
 * enum.
 */
#include "actors/Animations.h"

namespace ib {

const char* AnimationName(EAnimation a) {
  static const char* kNames[] = {"Idle", "Happy",       "Run",          "Drop",  "Cry",     "DropEnd",
                                 "Slip", "ParkourLeft", "ParkourRight", "Shake", "FlyLeft", "FlyRight"};
  int i = static_cast<int>(a);
  // The boy's table holds 12 names, so 11 gives "FlyRight" and 12 gives "?".
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof *kNames) ? kNames[i] : "?";
}

const char* AnimationName(EAnimation_GIRL a) {
  static const char* kNames[] = {"Idle", "Idle02", "Idle03", "HaQian", "Shake", "Drop", "TanZuo", "Happy", "Cry"};
  int i = static_cast<int>(a);
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof *kNames) ? kNames[i] : "?";
}

}  // namespace ib
