/*
 * Publishes the boy's current animator state as a hash that IsDrop compares with the six drop
 * states, and steps his running sound and face. The hash is static, so all instances share it, and
 * it is only as fresh as the last Update.
 */
#include "actors/BoyEvent.h"

#include "actors/ActorCalls.h"
#include "actors/Player.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "services/GameSound.h"

namespace ib {

// The hash covers the full path with the layer name, to match fullPathHash in Update. Renaming or
// moving a state in the animator without changing its string here makes IsDrop miss it.
int BoyEvent::DropBegLeft = Animator::StringToHash("Base Layer.Drop.DropBegLeft");
int BoyEvent::DropIngLeft = Animator::StringToHash("Base Layer.Drop.DropIngLeft");
int BoyEvent::DropEndLeft = Animator::StringToHash("Base Layer.Drop.DropEndLeft");
int BoyEvent::DropBegRight = Animator::StringToHash("Base Layer.Drop.DropBegRight");
int BoyEvent::DropIngRight = Animator::StringToHash("Base Layer.Drop.DropIngRight");
int BoyEvent::DropEndRight = Animator::StringToHash("Base Layer.Drop.DropEndRight");
int BoyEvent::Parkour002 = Animator::StringToHash("Base Layer.Parkour.Parkour002");
int BoyEvent::RunFwdLoop180right_nan = Animator::StringToHash("Base Layer.Parkour.RunFwdLoop180right_nan");
int BoyEvent::curhash = 0;
int BoyEvent::lasthash = 0;

void BoyEvent::Awake() {
  player = GetComponentInParent<Player>(true);
  animator = GetComponent<Animator>();
  // A new boy starts outside every drop state, whatever the last level's boy did.
  curhash = lasthash = 0;
}

void BoyEvent::Update() {
  if (Animator* a = animator.get()) {
    curhash = a->GetCurrentAnimatorStateInfo(0).fullPathHash;
    lasthash = curhash;
  }
}

// Clears the shared value, so no drop state outlives the boy.
void BoyEvent::OnDestroy() { curhash = lasthash = 0; }

bool BoyEvent::IsDrop() {
  // Zero stands for no state read yet.
  return curhash != 0 && (curhash == DropBegLeft || curhash == DropIngLeft || curhash == DropEndLeft ||
                          curhash == DropBegRight || curhash == DropIngRight || curhash == DropEndRight);
}

void BoyEvent::OnRunClick() {
  Player* p = player.get();
  if (!p) return;
  if (GameSound* s = GameSound::Instance()) s->boyAnimationPlay(GameSound::STATE_BOYANIMATION::BOY_RUN);
  // Alternates the two effort faces from call to call: 4, 5, 4 and so on.
  p->SetBiaoqing(i_ % 2 == 0 ? 4 : 5);
  ++i_;
}

static RegisterComponent<BoyEvent> kBoyEventReg("BoyEvent", [](auto& f) {
  f.Method("OnRunClick", &BoyEvent::OnRunClick);
  f.Method("OnParkourEnd", &BoyEvent::OnParkourEnd);
});

}  // namespace ib
