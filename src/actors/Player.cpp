/*
 * Keeps the boy's visual on his physical body: Start hands the body the landing blend range, each
 * physics step copies the body's position, and ShowFlower passes the request to the FlowerPick
 * found in this object's hierarchy.
 */
#include "actors/Player.h"

#include "actors/Ball.h"
#include "actors/Flower.h"
#include "platform/ComponentRegistry.h"

namespace ib {

void Player::Start() {
  if (Ball* b = ball.get()) b->SetBlendRange(mixDrop, maxDrop);
}

void Player::FixedUpdate() {
  if (Ball* b = ball.get()) {
    Vector3 p = b->transform()->position();
    transform()->SetPosition(p);
  }
}

void Player::ShowFlower(bool isShow) {
  if (auto* pick = GetComponentInChildren<FlowerPick>(true)) pick->ShowFlower(isShow);
}

static RegisterComponent<Player> kPlayerReg("Player", [](auto& f) {
  f.template Inherit<Biaoqing>();
  f.Field("ball", &Player::ball);
  f.Field("mixDrop", &Player::mixDrop);
  f.Field("maxDrop", &Player::maxDrop);
  f.Field("idle", &Player::idle);
});

}  // namespace ib
