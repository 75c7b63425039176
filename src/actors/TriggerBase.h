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

  void OnEnable() override;
  void OnDestroy() override;

  /// Sets `isOn` and runs the matching action.
  void SetTrigger(bool open);
  virtual void TriggerOnAction() {}
  virtual void TriggerOffAction() {}
  /// False for a second component of exactly this class on the object, or
  /// when the object has no 2D collider.
  virtual bool Check();

 private:
  bool checked_ = false;
};

}  // namespace ib
