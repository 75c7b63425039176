#pragma once
// Development keys: R enters the current level again, N the next one.
#include "platform/Engine.h"

namespace ib {

class DevLevelShortcuts : public Component {
 public:
  void Update() override;
};

}  // namespace ib
