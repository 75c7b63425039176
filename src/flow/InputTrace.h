#pragma once
// A developer's view of what the game receives from the devices: with the
// setting "traceInput" on, every touch phase change and mouse button change
// of a frame, and the wheel's motion, is written to the log ("input: touch 0
// Began at (320, 568)"). The window tests read it to see a real drag arrive
// as touch 0 and as the mouse, and the wheel arrive as it was turned.
#include "platform/Engine.h"

namespace ib {

class InputTrace final : public EngineSystem {
 public:
  void OnAfterInput() override;
};

}  // namespace ib
