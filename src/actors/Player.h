#pragma once
// The boy's visual: follows his body, carries his face, state machine and the
// flower in his hand.
#include "actors/Biaoqing.h"

namespace ib {

class Ball;

class Player : public Biaoqing {
 public:
  /// The boy's body.
  Ref<Ball> ball;
  /// Range of the landing blend value handed to the body.
  float mixDrop = 0;
  float maxDrop = 1;
  /// The boy's last animation request was Idle (set by the level script).
  bool idle = false;

  void Start() override;
  /// Moves this object to the body's x and y (and z).
  void FixedUpdate() override;

  void SetIdleState(bool state) { idle = state; }
  /// Shows or hides the flower in the boy's hand.
  void ShowFlower(bool isShow);
};

}  // namespace ib
