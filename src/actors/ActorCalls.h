#pragma once
// What the characters ask of the running level, gathered so that an absent
// controller or level is skipped in one place.
#include <string>

namespace ib {

class Level;

namespace actors {

/// The level being played, or null (no controller, or no level entered).
Level* CurrentLevel();
/// The controller runs in test-scene mode (no screens, no bookkeeping).
bool TestScene();
/// The level's end state; false without a level.
bool LevelEnded();
/// Records the stage result `reason` at the current game time, enters the
/// current level again with logging and counts a loss for the hints.
void RestartLevel(const std::string& reason);

}  // namespace actors
}  // namespace ib
