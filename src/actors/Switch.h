#pragma once
// The girl's visual: follows her body, holds her state machine, her face, the
// heart and the trigger where the boy meets her. The meeting wins the level
// when enough flowers were picked, and ends in tears otherwise.
#include <map>
#include <string>

#include "actors/Animations.h"
#include "actors/Biaoqing.h"

namespace ib {

class Animator;
class Collider2D;
class GirlBall;

class Switch : public Biaoqing {
 public:
  /// Seconds from the meeting to the win or to the restart.
  static constexpr float kMeetingDelay = 2.5f;

  /// Heart picture: hidden at start, shown on a win.
  Ref<GameObject> heart;
  /// The girl's body.
  Ref<::ib::GirlBall> GirlBall;

  Ref<Animator> _girlAnimator;
  /// State or trigger name of each request the girl's state machine knows.
  std::map<EAnimation_GIRL, std::string> animationDic;
  /// Set to restart the level (result NOFLOWER) on the next frame.
  bool destoy = false;
  /// The girl went from Drop to Idle or Shake; never cleared.
  bool idleafterdrop = false;
  EAnimation_GIRL lastAnim = EAnimation_GIRL::Idle;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerStay2D(Collider2D* other) override;

  /// Starts a girl animation and her matching face. Without `force`, a change
  /// to Idle, Shake or Drop takes effect only when requested twice in a row.
  void PlayGirlAnim(EAnimation_GIRL animName, bool force);
  /// Reads the boy skin in use (nothing else).
  void SetBoyBody();

 private:
  void Meet(Collider2D* other);
  bool met_ = false;  // the meeting ends the level once, also in test-scene mode
};

}  // namespace ib
