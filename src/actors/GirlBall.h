#pragma once
// The girl's physical body: frozen until play starts, then free; leaving the
// play area loses the level.
#include "platform/Physics2D.h"

namespace ib {

class GirlBall : public Component {
 public:
  /// Half extents of the play area in world units; beyond either the girl is lost.
  static constexpr float kPlayAreaX = 7.5f;
  static constexpr float kPlayAreaY = 12.0f;

  float _beginShakeValue = 5;  ///< authored, unused by the girl's own logic
  bool first = true;           ///< authored, unused by the girl's own logic

  Ref<Rigidbody2D> _rigi;
  Ref<BoxCollider2D> _ballCollider;
  Vector3 _lastPosition;
  float _lastEulerAnglesZ = 0;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  // Requests bound by level resources to their own events.
  void PlayShake(int leftOrRight);
  void PlayLose();
  void PlayDrop();
  void PlayIdle();

  /// True when she turned by more than 0.1 degrees or moved by more than 0.01
  /// units since the last call that stored the values; the first call only stores them.
  bool CheckMove();
  /// World x of the bottom-right / bottom-left corner of her box.
  float GetBottomRight() const;
  float GetBottomLeft() const;

 private:
  bool lost_ = false;
};

}  // namespace ib
