#pragma once
// Active level objects that the boy and the pen react to: the base of deadly
// objects and of pen-blocking areas, switched on and off by level switches.
#include "platform/GameObject.h"

namespace ib {

class Collider2D;

/// Base of active level objects. Tags its object "Trigger" when it starts (so
/// the boy does not turn at it and strokes may begin inside it) and removes
/// itself when it is a duplicate or its object has no 2D collider.
class TriggerBase : public Component {
 public:
  /// The object is active; a deadly object kills only while on.
  bool isOn = true;
  /// Strokes may not pass through this object's trigger collider.
  bool CantContact = true;

  void Start() override;
  void OnDestroy() override;

  /// Sets `isOn` and runs the matching action.
  void SetTrigger(bool open);
  virtual void TriggerOnAction() {}
  virtual void TriggerOffAction() {}
  /// False for a second component of exactly this class on the object, or
  /// when the object has no 2D collider.
  virtual bool Check();

 private:
  bool selfRemoved_ = false;
};

/// Ends the level when the boy's body runs into it while it is on.
class DeathTrigger : public TriggerBase {
 public:
  void OnCollisionEnter2D(const Collision2D& c) override;
  /// The boy (a Ball on the collider's object or above it) loses with DEATHTRIGGER.
  void TriggerOn(Collider2D* other);
};

/// A trigger area that only keeps strokes out.
class UnContactTrigger : public TriggerBase {};

/// Turns a set of triggers on or off when pressed by anything but the boy.
class TriggerSwitchBase : public Component {
 public:
  /// The switch state; on is the released state.
  bool isOn = true;
  /// The objects the switch controls.
  std::vector<Ref<TriggerBase>> triggers;

  void Awake() override;
  void Start() override;

  void ChangeState(bool triggerOn);
  virtual void NormalState() {}
  virtual void TriggerState() {}
  /// True when `other` is not the boy's body (carries no Ball); only such colliders operate switches.
  static bool IsBall(Collider2D* other);
};

/// Pressed while a collider lies on it; every enter presses, every leave releases.
class PressTriggerSwitch : public TriggerSwitchBase {
 public:
  void OnTriggerEnter2D(Collider2D* other) override;
  void OnTriggerExit2D(Collider2D* other) override;
};

/// Pressed once, for good.
class DisposibleTriggerSwitch : public TriggerSwitchBase {
 public:
  void OnTriggerEnter2D(Collider2D* other) override;
};

/// A block that becomes light (mass 1) when the boy pushes it from the side.
class CouldMove : public Component {
 public:
  void OnCollisionStay2D(const Collision2D& c) override;
};

}  // namespace ib
