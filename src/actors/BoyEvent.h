#pragma once
// Receives the animation events of the boy's animated model and tells others
// whether his state machine is in a drop state.
#include "platform/Engine.h"

namespace ib {

class Animator;
class Player;

class BoyEvent : public Component {
 public:
  // Full-path hashes of the drop and turn states, shared by every boy.
  static int DropBegLeft, DropIngLeft, DropEndLeft, DropBegRight, DropIngRight, DropEndRight;
  static int Parkour002, RunFwdLoop180right_nan;
  /// Full-path hash of the boy's current state on layer 0, updated every frame.
  static int curhash;
  static int lasthash;

  Ref<Player> player;
  Ref<Animator> animator;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// The boy's state machine is in one of the six drop states.
  static bool IsDrop();
  /// Run-cycle event: the run sound and the two alternating effort faces.
  void OnRunClick();
  void OnParkourEnd() {}

 private:
  int i_ = 0;
};

}  // namespace ib
