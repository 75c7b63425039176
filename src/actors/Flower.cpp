/*
 * Handles flower picking in two forms and shows the result in the boy's hand. A plain Flower picks
 * itself on touch, while a FlowerNew gets its events from two helpers: FlowerCheck reports the
 * pick and FlowerHeadCheck passes on head contacts that can wilt it. Both picking paths block a
 * second pick, count it on the level, switch the collider off, let the flower rise and vanish,
 * then reach the FlowerPick through the boy's Player. FlowerNew keeps its outcome in _canPick and
 * _isCheck, so picking and wilting exclude each other.
 */
#include "actors/Flower.h"

#include "actors/ActorCalls.h"
#include "actors/Ball.h"
#include "actors/Player.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"
#include "services/GameSound.h"

namespace ib {

namespace {

void CountPick() {
  if (Level* l = actors::CurrentLevel()) l->AddFlower();
}

// The picked flower rises to `toY` and disappears.
void RiseAndVanish(GameObject* flower, float toY) {
  // The tween ends half a second later, so its callback holds a Ref and tests it in case the
  // flower is gone by then.
  Ref<GameObject> f(flower);
  Tweens::MoveY(flower->transform(), toY, kFlowerRiseTime)->SetTarget(flower).OnComplete([f] {
    if (f) f->SetActive(false);
  });
}

}  // namespace

void ShowFlowerInHand(Ball* ball) {
  if (!ball) return;
  // The visual is looked up from the ball's parent, so it may sit beside the ball; a ball without
  // a parent is searched itself.
  GameObject* parent = ball->gameObject()->parent();
  Player* p = parent ? parent->GetComponentInChildren<Player>() : ball->GetComponentInChildren<Player>();
  if (p) p->ShowFlower(true);
}

void Flower::OnTriggerEnter2D(Collider2D* other) {
  if (picked_ || !other) return;
  Ball* ball = other->GetComponent<Ball>();
  if (!ball) return;
  picked_ = true;
  CountPick();
  if (auto* own = GetComponent<Collider2D>()) own->SetEnabled(false);
  RiseAndVanish(gameObject(), transform()->position().y + kFlowerRiseHeight);
  ShowFlowerInHand(ball);
}

void FlowerNew::Awake() {
  _rigi = GetComponentInChildren<Rigidbody2D>(true);
  _capsule = GetComponent<CapsuleCollider2D>();
  _isCheck = true;
  _canPick = true;
  if (openFlower) openFlower->SetEnabled(true);
  if (closeFlower) closeFlower->SetEnabled(false);
  if (flowerEffect) flowerEffect->SetActive(false);
}

void FlowerNew::Start() {
  if (Rigidbody2D* body = _rigi.get()) {
    // Or-ing keeps the constraints already set. Only the position is frozen here, so this does not
    // stop the body from rotating.
    body->SetConstraints(body->constraints() | RigidbodyConstraints2D::FreezePosition);
    body->Sleep();
  }
}

void FlowerNew::OnPick() {
  // Clearing _isCheck as well makes head contacts during the rise return early instead of wilting
  // a picked flower.
  _isCheck = false;
  _canPick = false;
}

void FlowerNew::CheckCollisionEnter(Collider2D* other) {
  if (!_isCheck || !other) return;
  if (other->CompareTag("vase") || other->CompareTag("Player")) return;
  // A wilt leaves _isCheck set, so it is this old value of _canPick that keeps OnLose from running
  // twice.
  bool first = _canPick;
  _canPick = false;
  // Further touches of the wilted head change nothing.
  if (first) OnLose();
}

void FlowerNew::OnLose() {
  if (openFlower) openFlower->SetEnabled(false);
  if (closeFlower) closeFlower->SetEnabled(true);
  if (flowerEffect) flowerEffect->SetActive(true);
  Ref<GameObject> self(gameObject());
  Tweens::DelayedCall(kWiltTime, [self] {
    if (self) self->SetActive(false);
  })->SetTarget(gameObject());
}

void FlowerCheck::OnTriggerEnter2D(Collider2D* other) {
  FlowerNew* f = Flower.get();
  if (!f || !other || !f->CanPick()) return;
  Ball* ball = other->GetComponent<Ball>();
  if (!ball) return;
  if (GameSound* s = GameSound::Instance()) s->settlementPlay(GameSound::STATE_SETTLEMENT::PROPS);
  // Picked once: the rising flower neither wilts nor counts again.
  f->OnPick();
  CountPick();
  if (auto* c = f->GetComponent<Collider2D>()) c->SetEnabled(false);
  // The target height counts from this pick area, not from the flower: with the area at y 1.5 the
  // flower ends at 3.5, wherever it started.
  RiseAndVanish(f->gameObject(), transform()->position().y + kFlowerRiseHeight);
  ShowFlowerInHand(ball);
}

void FlowerHeadCheck::OnTriggerEnter2D(Collider2D* other) {
  if (FlowerNew* f = Flower.get()) f->CheckCollisionEnter(other);
}

void FlowerPick::Start() {
  if (!player) player = GetComponentInParent<Player>(true);
}

void FlowerPick::LateUpdate() {
  GameObject* f = flower.get();
  GameObject* hand = lefthand.get();
  if (!f || !hand) return;
  f->transform()->SetPosition(hand->transform()->position());
  Ball* ball = player ? player->ball.get() : nullptr;
  // A scale x of -1 mirrors the picture; this is also the result when no ball is known.
  f->transform()->localScale = ball && ball->IsLeft() ? Vector3(1, 1, 1) : Vector3(-1, 1, 1);
}

void FlowerPick::ShowFlower(bool isShow) {
  if (GameObject* f = flower.get()) f->SetActive(isShow);
}

static RegisterComponent<Flower> kFlowerReg("Flower");
static RegisterComponent<FlowerNew> kFlowerNewReg("FlowerNew", [](auto& f) {
  f.Field("openFlower", &FlowerNew::openFlower);
  f.Field("closeFlower", &FlowerNew::closeFlower);
  f.Field("flowerEffect", &FlowerNew::flowerEffect);
  f.Field("_beginShakeValue", &FlowerNew::_beginShakeValue);
  f.Field("_lastEulerAnglesZ", &FlowerNew::_lastEulerAnglesZ);
});
static RegisterComponent<FlowerCheck> kFlowerCheckReg("FlowerCheck",
                                                      [](auto& f) { f.Field("Flower", &FlowerCheck::Flower); });
static RegisterComponent<FlowerHeadCheck> kFlowerHeadReg("FlowerHeadCheck",
                                                         [](auto& f) { f.Field("Flower", &FlowerHeadCheck::Flower); });
static RegisterComponent<FlowerPick> kFlowerPickReg("FlowerPick", [](auto& f) {
  f.Field("lefthand", &FlowerPick::lefthand);
  f.Field("rightHand", &FlowerPick::rightHand);
  f.Field("flower", &FlowerPick::flower);
  f.Field("player", &FlowerPick::player);
});

}  // namespace ib
