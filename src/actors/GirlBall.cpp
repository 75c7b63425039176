/*
 * Holds the girl's body still at the start and watches for her leaving the play area. Start
 * freezes the rigidbody's position and puts it to sleep. FixedUpdate carries the Head child along
 * and, the first time she is out of bounds, ends the level, plays the losing sound and schedules
 * the restart. The Play methods pass animation requests to the current level and do nothing
 * without one. CheckMove and FixedUpdate both write _lastPosition.
 */
#include "actors/GirlBall.h"

#include <cmath>

#include "actors/ActorCalls.h"
#include "actors/Animations.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "services/GameSound.h"

namespace ib {

namespace RC = RigidbodyConstraints2D;

void GirlBall::Awake() { _ballCollider = GetComponent<BoxCollider2D>(); }

void GirlBall::Start() {
  _rigi = GetComponent<Rigidbody2D>();
  if (!_rigi) {
    Log::Error("GirlBall: ", gameObject()->Path(), ": no Rigidbody2D");
    return;
  }
  _rigi->SetConstraints(_rigi->constraints() | RC::FreezePosition);
  _rigi->Sleep();
}

void GirlBall::FixedUpdate() {
  Vector3 pos = transform()->position();
  // The head is moved before the return below, so it keeps following her after the level has
  // ended.
  if (GameObject* head = gameObject()->FindChild("Head")) head->transform()->SetPosition(pos);
  if (actors::LevelEnded() || lost_) return;
  if (std::fabs(pos.x) > kPlayAreaX || std::fabs(pos.y) > kPlayAreaY) {
    // Stops later physics steps from repeating the loss during the half second before the restart,
    // even when there is no level to mark as ended.
    lost_ = true;
    if (Level* l = actors::CurrentLevel()) l->SetEnd();
    if (GameSound* s = GameSound::Instance()) s->settlementPlay(GameSound::STATE_SETTLEMENT::LOSE);
    Tweens::DelayedCall(0.5f, [] { actors::RestartLevel("FALLDOWN"); })->SetTarget(gameObject());
    return;
  }
  _lastPosition = pos;
}

void GirlBall::PlayShake(int) {
  if (Level* l = actors::CurrentLevel()) l->PlayGirlAnimation(EAnimation_GIRL::Shake);
}
void GirlBall::PlayLose() {
  if (Level* l = actors::CurrentLevel()) l->PlayGirlAnimation(EAnimation_GIRL::TanZuo);
}
void GirlBall::PlayDrop() {
  if (Level* l = actors::CurrentLevel()) l->PlayGirlAnimation(EAnimation_GIRL::Drop);
}
void GirlBall::PlayIdle() {
  if (Level* l = actors::CurrentLevel()) l->PlayGirlAnimation(EAnimation_GIRL::Idle);
}

bool GirlBall::CheckMove() {
  Vector3 pos = transform()->position();
  float angle = transform()->eulerAngles().z;
  if (_lastPosition == Vector3()) {
    _lastPosition = pos;
    _lastEulerAnglesZ = angle;
    return false;
  }
  // Values are stored only past a limit, so a slow turn on the spot adds up: from 10 degrees,
  // 10.06 gives false and 10.12 then gives true.
  if (std::fabs(angle - _lastEulerAnglesZ) > 0.1f || Vector3::Distance(pos, _lastPosition) > 0.01f) {
    _lastPosition = pos;
    _lastEulerAnglesZ = angle;
    return true;
  }
  return false;
}

float GirlBall::GetBottomRight() const {
  if (!_ballCollider) return transform()->position().x;
  Vector2 o = _ballCollider->offset, s = _ballCollider->size;
  // TransformPoint applies turn and scale, so this is the box's own corner, not her rightmost
  // point. With size (1, 2), no offset, unit scale and x 3 it gives 3.5 upright and 4 after a
  // quarter turn counterclockwise.
  return transform()->TransformPoint(Vector3(o.x + s.x * 0.5f, o.y - s.y * 0.5f, 0)).x;
}

float GirlBall::GetBottomLeft() const {
  if (!_ballCollider) return transform()->position().x;
  Vector2 o = _ballCollider->offset, s = _ballCollider->size;
  return transform()->TransformPoint(Vector3(o.x - s.x * 0.5f, o.y - s.y * 0.5f, 0)).x;
}

static RegisterComponent<GirlBall> kGirlBallReg("GirlBall", [](auto& f) {
  f.Field("_beginShakeValue", &GirlBall::_beginShakeValue);
  f.Field("first", &GirlBall::first);
  f.Method("PlayShake", &GirlBall::PlayShake);
  f.Method("PlayLose", &GirlBall::PlayLose);
  f.Method("PlayDrop", &GirlBall::PlayDrop);
  f.Method("PlayIdle", &GirlBall::PlayIdle);
});

}  // namespace ib
