/*
 * Drives the boy's body from FixedUpdate, which senses walls and ground with boxes around him and
 * switches between running, turning, falling, landing and flying. The flags turnAni, dropAni,
 * droping and flyAnim hold the current state, and the run force's x sign holds his direction.
 * Turns and landings hold him in x until a delayed BeginRun releases him. BallLose ends an attempt
 * and schedules the restart, while the DoFly methods take him into and out of balloon flight.
 */
#include "actors/Ball.h"

#include <cmath>

#include "actors/ActorCalls.h"
#include "actors/Animations.h"
#include "actors/Parabola.h"
#include "actors/Player.h"
#include "actors/Switch.h"
#include "flow/GameController.h"
#include "flow/GameHooks.h"
#include "flow/Level.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/Tween.h"
#include "services/GameSound.h"
#include "ui/UIBlack.h"

namespace ib {

using actors::CurrentLevel;
namespace RC = RigidbodyConstraints2D;

void Ball::Awake() {
  _ballCollider = GetComponent<CircleCollider2D>();
  _cf = GetComponent<ConstantForce2D>();
  if (!_cf) Log::Error("Ball: ", gameObject()->Path(), ": no ConstantForce2D; the boy cannot run");
  // The body's picture only helps while authoring.
  if (auto* sr = GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
}

void Ball::Start() {
  _rigi = GetComponent<Rigidbody2D>();
  if (!_rigi) {
    Log::Error("Ball: ", gameObject()->Path(), ": no Rigidbody2D; the boy stays where he is");
    return;
  }
  // Only the position bits are added, so other constraints on the body stay. FixedUpdate does no
  // running or turning while both position bits are set.
  _rigi->SetConstraints(_rigi->constraints() | RC::FreezePosition);
  _rigi->Sleep();
  lineDrag = _rigi->drag;
}

// Cancels the pending turn, landing and restart calls, which are all targeted at this object.
void Ball::OnDestroy() { Tweens::Kill(gameObject()); }

bool Ball::IsLeft() const { return _cf && _cf->force.x > 0; }

void Ball::SetFoward(float value) {
  if (Level* l = CurrentLevel()) l->SetTrigger("Foward", value);
}

void Ball::SetBlendRange(float min, float max) {
  minRange = min;
  maxRange = max;
}

void Ball::StartPlay() {
  // Restarts the stuck timer, so that the time spent waiting for play does not count as standing
  // still.
  _lastrevTime = Time::time();
  SetFoward(IsLeft() ? -1.0f : 1.0f);
  if (Level* l = CurrentLevel()) l->PlayBoyAnimation(EAnimation::Run);
}

std::vector<Collider2D*> Ball::Area(Vector2 p, Vector3 offMin, Vector3 offMax, bool mirror) const {
  // Mirroring flips only x: with the body at x = 2, an offset of 0.5 gives 2.5, or 1.5 when
  // mirrored.
  float s = mirror ? -1.0f : 1.0f;
  Vector2 a{p.x + s * offMin.x, p.y + offMin.y};
  Vector2 b{p.x + s * offMax.x, p.y + offMax.y};
  return Physics2D::OverlapAreaAll(a, b, kSenseMask);
}

bool Ball::HasCollider(const std::vector<Collider2D*>& area) {
  for (Collider2D* c : area)
    if (c && !c->isTrigger) return true;
  return false;
}

bool Ball::Canturn(const std::vector<Collider2D*>& area) {
  // He runs through drawn lines, flowers, vases and the characters; anything else solid is a wall.
  static const char* kPassable[] = {"Finish", "Ball", "Player", "Flower", "Line", "Trigger", "vase"};
  for (Collider2D* c : area) {
    if (!c || c->isTrigger) continue;
    bool passable = false;
    for (const char* tag : kPassable) passable = passable || c->CompareTag(tag);
    if (!passable) return true;
  }
  return false;
}

void Ball::FixedUpdate() {
  Level* level = CurrentLevel();
  if (level && (level->GetEndState() || level->CheckGuideing())) return;
  // Tested before the frozen check, so a boy held in place can also lose by being off the screen.
  if (CheckOutScreen()) BallLose("FALLDOWN");
  if (!_rigi || !_cf) return;
  // Both position bits must be set to stop here. Turning and landing freeze x alone, so the steps
  // below go on during them.
  if ((_rigi->constraints() & RC::FreezePosition) == RC::FreezePosition) return;

  Fly();
  // In flight the wall, ground and fall steps are all skipped; DoFlyEnd hands control back to
  // them.
  if (flyAnim) {
    Fly();
    return;
  }

  const float now = Time::time();
  Vector3 pos = transform()->position();
  Vector2 p{pos.x, pos.y};
  bool mirror = _cf->force.x < 0;
  auto turnArea = Area(p, turnBoxOffsetMin, turnBoxOffsetMax, mirror);
  auto dropArea = Area(p, dropBoxOffsetMin, dropBoxOffsetMax, mirror);
  auto hitArea = Area(p, hitBoxOffsetMin, hitBoxOffsetMax, false);

  // The run force pushes only while the feet touch ground; in the air he loses
  // most of his speed so that he drops close to the edge he ran off.
  bool grounded = HasCollider(hitArea);
  // The force's enabled flag doubles as the memory of the last ground state. The slowdown
  // therefore happens once on leaving the ground and not at each step: a speed of 5 becomes 0.5,
  // then he falls without drag.
  if (grounded && !_cf->enabled()) {
    _cf->SetEnabled(true);
    _rigi->SetDrag(lineDrag);
  } else if (!grounded && _cf->enabled()) {
    _cf->SetEnabled(false);
    _rigi->SetDrag(0);
    _rigi->SetVelocity(_rigi->velocity() * 0.1f);
  }

  if (turnAni) {
    _lastrevTime = now;
  } else {
    bool turned = false;
    if (!droping && !dropAni && !flyAnim) {
      // Stuck means that he has barely moved since the last step and that over a second has passed
      // since the timer was last reset. This also turns him at obstacles that Canturn lets
      // through.
      bool stuck = Vector3::Distance(pos, _lastPosition) < 0.001f && now - _lastrevTime > 1.0f;
      if (stuck || Canturn(turnArea)) {
        // The direction flips at once, though he is held in x until BeginRun, so the sensing boxes
        // already look the new way during the turn.
        _cf->force = _cf->force * -1.0f;
        turnAni = true;
        _rigi->SetConstraints(RC::FreezePositionX);
        if (GameSound* s = GameSound::Instance()) s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_PARKOUR);
        Ref<Ball> self(this);
        Tweens::DelayedCall(kTurnTime, [self] {
          if (self) self->BeginRun();
        })->SetTarget(gameObject());
        _lastrevTime = now;
        turned = true;
      }
    }
    if (!turned) {
      bool dropGround = HasCollider(dropArea);
      if (dropGround && dropAni) {
        float h = Parabola::CalcHeight(_rigi->velocity().y);
        // Maps heights 0 to 10 linearly onto minRange to maxRange: with 0 and 1, a height of 5
        // gives (0.5 - 0.5) * 1 + 0.5 = 0.5. Greater heights go past maxRange, as nothing clamps
        // them.
        float blend = (h / 10.0f - 0.5f) * (maxRange - minRange) + (maxRange + minRange) * 0.5f;
        if (level) {
          level->SetTrigger("Dropdown", blend);
          level->PlayBoyAnimation(EAnimation::DropEnd);
        }
        _rigi->SetConstraints(RC::FreezePositionX);
        // The fall passes into the landing pose. droping then blocks turns until BeginRun clears
        // it.
        dropAni = false;
        droping = true;
        Ref<Ball> self(this);
        Tweens::DelayedCall(kLandTime, [self] {
          if (self) self->BeginRun();
        })->SetTarget(gameObject());
      } else if (!dropGround && pos.y < _lastPosition.y && !dropAni && !flyAnim) {
        // Set once per fall. It blocks turns, and it is what lets the next ground contact count as
        // a landing.
        dropAni = true;
        if (level) level->PlayBoyAnimation(EAnimation::Drop);
      }
      // Keeps the stuck timer fresh through falls and landings, so he does not turn as stuck right
      // after one.
      if (dropAni || droping || flyAnim) _lastrevTime = now;
    }
  }
  _lastPosition = pos;
}

// Serves both timers; the flags tell which pose is ending, and with neither set the call does
// nothing. Only a turn has to reset the stuck timer and the facing, since FixedUpdate refreshes
// the timer while he lands.
void Ball::BeginRun() {
  if (turnAni) {
    if (_rigi) _rigi->SetConstraints(RC::None);
    _lastrevTime = Time::time();
    turnAni = false;
    if (Level* l = CurrentLevel()) l->BoyReRun();
    SetFoward(IsLeft() ? -1.0f : 1.0f);
  }
  if (droping) {
    if (_rigi) _rigi->SetConstraints(RC::None);
    if (Level* l = CurrentLevel()) l->BoyReRun();
    droping = false;
  }
}

bool Ball::CheckOutScreen() const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Vector3 w = transform()->position();
  Vector3 s = cam->WorldToScreenPoint(w);
  // Half a world unit measured in pixels, used as a margin. If a unit is 100 pixels on a screen
  // 1080 wide, he is out on the right from 1030 and on the left below 50.
  float mx = cam->WorldToScreenPoint(w + Vector3(0.5f, 0, 0)).x - s.x;
  float my = cam->WorldToScreenPoint(w + Vector3(0, 0.5f, 0)).y - s.y;
  // The level is laid out around x = 0; he can only leave by the nearer side or the bottom.
  if (w.x > 0) return s.y <= my || s.x >= static_cast<float>(Screen::width()) - mx;
  return s.y <= my || s.x < mx;
}

void Ball::BallLose(const std::string& finishlog) {
  // One loss per attempt: a second deadly touch or a loss after the meeting
  // would restart the level twice or undo a win.
  if (lost_ || actors::LevelEnded()) return;
  lost_ = true;
  if (Level* l = CurrentLevel()) l->SetEnd();
  // The callback runs after this method has returned, when the caller's string may be gone, so it
  // keeps its own copy.
  std::string reason = finishlog;
  Tweens::DelayedCall(kLoseDelay, [reason] {
    UIBlack::Run([reason] { actors::RestartLevel(reason); });
  })->SetTarget(gameObject());
  if (GameSound* s = GameSound::Instance()) s->settlementPlay(GameSound::STATE_SETTLEMENT::LOSE);
  // Only "DEATHTRIGGER" gives the flag that PlayBomb acts on; a fall passes 2 and shows no shock.
  PlayBomb(finishlog == "DEATHTRIGGER" ? 1 : 2);
}

void Ball::PlayBomb(int flag) {
  if (flag != 1) return;
  GameObject* parent = gameObject()->parent();
  GameObject* root = parent ? parent->FindChild("boy/root") : nullptr;
  GameObject* e1 = parent ? parent->FindChild("boy/electric1") : nullptr;
  GameObject* e2 = parent ? parent->FindChild("boy/electric2") : nullptr;
  if (!root || !e1 || !e2)
    Log::Warning("Ball: ", gameObject()->Path(), ": no boy/root or shock pictures beside the body");
  if (root) root->SetActive(false);
  Vector3 scale = IsLeft() ? Vector3(1, 1, 1) : Vector3(-1, 1, 1);
  if (e1) e1->transform()->localScale = scale;
  if (e2) e2->transform()->localScale = scale;
  StartCoroutine(Blink());
  if (GameSound* s = GameSound::Instance()) s->EventPlay(GameSound::STATE_EVENT::ELECTRIC);
}

Coroutine Ball::Blink() {
  GameObject* parent = gameObject()->parent();
  Ref<GameObject> e1 = parent ? parent->FindChild("boy/electric1") : nullptr;
  Ref<GameObject> e2 = parent ? parent->FindChild("boy/electric2") : nullptr;
  int count = 0;
  // The coroutine ends with the body's object (the level is unloaded).
  while (gameObject()->activeInHierarchy()) {
    // Even counts show the first picture and odd counts the second, so one of the two is lit at a
    // time.
    if (e1) e1->SetActive(count % 2 == 0);
    if (e2) e2->SetActive(count % 2 == 1);
    co_await WaitFrames(2);
    ++count;
    blinkCount_ = count;
    // Repeated each round because a turn or landing still pending at the loss calls BeginRun,
    // which clears all constraints and would let him move again.
    if (_rigi) _rigi->SetConstraints(RC::FreezeAll);
  }
}

void Ball::Fly() {
  if (GameObject* bc = BallonCollider.get()) {
    auto* box = bc->GetComponent<BoxCollider2D>();
    if (box && box->enabled()) {
      bc->transform()->SetPosition(transform()->position());
      Vector3 e = bc->transform()->localEulerAngles;
      // The box is given the opposite of the body's angle: 30 degrees on the body becomes -30
      // here.
      e.z = -transform()->localEulerAngles.z;
      bc->transform()->localEulerAngles = e;
    }
  }
  if (!flyAnim) return;
  Level* level = CurrentLevel();
  Switch* girl = level ? level->girl.get() : nullptr;
  if (!girl) return;
  Vector3 d = girl->transform()->position() - transform()->position();
  // The direction he faces. The angle to the girl is measured from it, so 0 means straight ahead
  // and 180 behind.
  Vector2 ref = IsLeft() ? Vector2(1, 0) : Vector2(-1, 0);
  float len = std::hypot(d.x, d.y);
  float a = 0;
  if (len > 1e-6f) {
    // Rounding can push the quotient just past 1, where acos returns NaN. The length test above
    // avoids dividing by zero when both stand on one spot.
    float c = std::clamp((d.x * ref.x + d.y * ref.y) / len, -1.0f, 1.0f);
    a = std::acos(c) * 57.29578f;
  }
  Player* boy = level->boy.get();
  if (!boy) return;
  // Only a girl between 45 and 90 degrees off his direction changes the face by height. Running to
  // +x with her at (1, 2) from him, the angle is about 63 and he gets face 2; at (1, -2) he gets
  // face 7.
  if (a < 45 || a >= 90) {
    boy->SetBiaoqing(6);
  } else if (d.y < 0) {
    boy->SetBiaoqing(7);
  } else if (d.y > 0) {
    boy->SetBiaoqing(2);
  }
}

void Ball::DoFlyBegin(bool toRight) {
  if (GameObject* bc = BallonCollider.get())
    if (auto* box = bc->GetComponent<BoxCollider2D>()) box->SetEnabled(true);
  if (_rigi) {
    _rigi->SetGravityScale(0);
    GameController* gc = GameController::Instance.get();
    GameConfig* config = gc ? gc->gameConfig() : nullptr;
    if (config && !config->zeroPhysicsMaterial.empty())
      _rigi->SetSharedMaterial(Resources::Load<PhysicsMaterial2D>(config->zeroPhysicsMaterial.path));
  }
  if (_cf) _cf->SetEnabled(false);
  flyAnim = true;
  if (Level* l = CurrentLevel()) l->PlayBoyAnimation(toRight ? EAnimation::FlyRight : EAnimation::FlyLeft);
}

// toRight is the direction before the turn: the force flips now, and the opposite flying pose
// follows after the turn time.
void Ball::DoFlyTurn(bool toRight) {
  if (_cf) _cf->force = _cf->force * -1.0f;
  if (GameSound* s = GameSound::Instance()) s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_PARKOUR);
  Tweens::DelayedCall(kTurnTime, [toRight] {
    if (Level* l = CurrentLevel()) l->PlayBoyAnimation(toRight ? EAnimation::FlyLeft : EAnimation::FlyRight);
  })->SetTarget(gameObject());
}

void Ball::DoFlyEnd(bool toRight) {
  if (GameObject* bc = BallonCollider.get())
    if (auto* box = bc->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
  if (_rigi) {
    _rigi->SetGravityScale(1);
    _rigi->SetSharedMaterial(nullptr);
  }
  if (_cf) _cf->SetEnabled(true);
  // Set by hand so that FixedUpdate treats the next ground contact as a landing. If he is still in
  // the air, its next run also switches the force off again and cuts his speed to a tenth.
  dropAni = true;
  flyAnim = false;
  if (Level* l = CurrentLevel()) l->PlayBoyAnimation(EAnimation::Drop);
  SetFoward(toRight ? 1.0f : -1.0f);
}

static RegisterComponent<Ball> kBallReg("Ball", [](auto& f) {
  f.Field("hand", &Ball::hand);
  f.Field("BallonCollider", &Ball::BallonCollider);
  // Start replaces this value with the body's own drag when there is a Rigidbody2D.
  f.Field("lineDrag", &Ball::lineDrag);
  f.Field("turnBoxOffsetMin", &Ball::turnBoxOffsetMin);
  f.Field("turnBoxOffsetMax", &Ball::turnBoxOffsetMax);
  f.Field("dropBoxOffsetMin", &Ball::dropBoxOffsetMin);
  f.Field("dropBoxOffsetMax", &Ball::dropBoxOffsetMax);
  f.Field("hitBoxOffsetMin", &Ball::hitBoxOffsetMin);
  f.Field("hitBoxOffsetMax", &Ball::hitBoxOffsetMax);
  f.Field("minRange", &Ball::minRange);
  f.Field("maxRange", &Ball::maxRange);
  f.Method("StartPlay", &Ball::StartPlay);
  f.Method("BeginRun", &Ball::BeginRun);
  f.Method("PlayBomb", &Ball::PlayBomb);
});

}  // namespace ib
