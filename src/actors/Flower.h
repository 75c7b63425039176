#pragma once
// Flowers the boy picks on his way to the girl, and the flower in his hand.
#include "platform/Physics2D.h"
#include "platform/Sprite.h"

namespace ib {

class Player;
class Ball;

/// Seconds and height of a picked flower's rise before it disappears.
constexpr float kFlowerRiseTime = 0.5f;
constexpr float kFlowerRiseHeight = 2.0f;

/// Shows the picked flower in the hand of the boy whose body is `ball`.
void ShowFlowerInHand(Ball* ball);

/// A single flower with a trigger collider.
class Flower : public Component {
 public:
  void OnTriggerEnter2D(Collider2D* other) override;

 private:
  bool picked_ = false;
};

/// A flower standing in a vase: it wilts when its head touches anything but
/// its vase or the boy, and can then no longer be picked.
class FlowerNew : public Component {
 public:
  /// Seconds from wilting to disappearing.
  static constexpr float kWiltTime = 1.5f;

  Ref<SpriteRenderer> openFlower;
  Ref<SpriteRenderer> closeFlower;
  Ref<GameObject> flowerEffect;
  float _beginShakeValue = 5;
  float _lastEulerAnglesZ = 0;

  Ref<Rigidbody2D> _rigi;
  Ref<CapsuleCollider2D> _capsule;
  bool _isCheck = true;
  bool _canPick = true;

  void Awake() override;
  void Start() override;

  bool CanPick() const { return _canPick; }
  void OnPick();
  /// The head touched `other`.
  void CheckCollisionEnter(Collider2D* other);
  virtual void OnLose();
};

/// The pick area of a FlowerNew.
class FlowerCheck : public Component {
 public:
  Ref<FlowerNew> Flower;
  void OnTriggerEnter2D(Collider2D* other) override;
};

/// The trigger at a FlowerNew's head.
class FlowerHeadCheck : public Component {
 public:
  Ref<FlowerNew> Flower;
  void OnTriggerEnter2D(Collider2D* other) override;
};

/// On the boy's visual: the picked flower follows his left hand.
class FlowerPick : public Component {
 public:
  Ref<GameObject> lefthand;
  Ref<GameObject> rightHand;  ///< used by the balloon levels
  /// The flower picture in the hand, hidden until a flower is picked.
  Ref<GameObject> flower;
  Ref<Player> player;

  void Start() override;
  /// After the animation posed the hand, so that the flower never trails it.
  void LateUpdate() override;
  void ShowFlower(bool isShow);
};

}  // namespace ib
