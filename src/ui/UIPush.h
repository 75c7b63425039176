#pragma once
// The per-level offer: a level the configuration lists may bring an
// interstitial with it when the player enters it.
#include <functional>

#include "platform/Engine.h"

namespace ib {

class Button;

class UIPush : public Component {
 public:
  Ref<Button> CloseCate;
  Ref<Button> Buy;

  /// The callback is the controller's to run; it is not kept here.
  void Show(std::function<void()> callback);
  void Awake() override;
};

}  // namespace ib
