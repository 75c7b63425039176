#pragma once
// Box2D times every step and its phases with its own clock (b2Timer), for a
// profile the game never reads. The physics library gives b2Timer members of
// its own that read no clock unless step profiling is on, so that the level
// runs do not pay for a clock reading per phase and island.
namespace ib::physics {

/// Whether b2World::GetProfile holds times (off by default: it reads 0).
void SetStepProfiling(bool on);
bool StepProfiling();

}  // namespace ib::physics
