/*
 * Runs a glass pane from its first touch to its shattering. The collision callbacks all go through
 * Touched, which lets one touch through after CanStartBroke. BoliBroke then shows the first crack
 * and schedules the second crack and the break, where Visiable removes the pane.
 */
#include "actors/Boli.h"

#include "actors/ActorCalls.h"
#include "actors/GirlBall.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Tween.h"
#include "services/GameSound.h"

namespace ib {

void Boli::OnCollisionEnter2D(const Collision2D&) { Touched(true); }

void Boli::OnCollisionStay2D(const Collision2D&) { Touched(true); }

void Boli::OnCollisionStay(GameObject* other) {
  Touched(false);
  if (!other || !other->GetComponent<GirlBall>()) return;
  if (Level* level = actors::CurrentLevel()) level->PlayGirlAnimation(EAnimation_GIRL::Shake);
}

void Boli::Touched(bool sound) {
  // Contact callbacks repeat while a body rests on the pane; broke keeps them from starting a
  // second sequence or sound.
  if (!canbroke || broke) return;
  if (sound)
    if (GameSound* s = GameSound::Instance()) s->EventPlay(GameSound::STATE_EVENT::BREAKINGGLASS);
  BoliBroke();
  broke = true;
}

void Boli::BoliBroke() {
  if (Renderer* r = boliRenderer.get()) r->material()->SetFloat("_mask01", 1);
  Ref<Boli> self(this);
  // The two waits run one after the other: with contTime 2 the second crack shows at 1 second and
  // the pane breaks at 2.
  float half = contTime * 0.5f;
  auto seq = Tweens::NewSequence();
  seq->AppendInterval(half);
  seq->AppendCallback([self] {
    if (self && self->boliRenderer) self->boliRenderer->material()->SetFloat("_mask02", 1);
  });
  seq->AppendInterval(half);
  seq->AppendCallback([self] {
    // The pane may be gone by the time the callback runs.
    if (!self) return;
    if (GameObject* a = self->boliAnim.get()) a->SetActive(true);
    self->Visiable();
  });
  seq->SetTarget(gameObject());
}

void Boli::Visiable() {
  if (Renderer* r = boliRenderer.get()) r->SetEnabled(false);
  if (Renderer* r = wangkuangRenderer.get()) r->SetEnabled(false);
  if (BoxCollider2D* c = boliCollider.get()) c->SetEnabled(false);
}

static RegisterComponent<Boli> kBoliReg("Boli", [](auto& f) {
  f.Field("contTime", &Boli::contTime);
  f.Field("boliRenderer", &Boli::boliRenderer);
  f.Field("wangkuangRenderer", &Boli::wangkuangRenderer);
  f.Field("boli", &Boli::boli);
  f.Field("boliAnim", &Boli::boliAnim);
  f.Field("boliCollider", &Boli::boliCollider);
  f.Field("canbroke", &Boli::canbroke);
  f.Method("CanStartBroke", &Boli::CanStartBroke);
  f.Method("BoliBroke", &Boli::BoliBroke);
  f.Method("Visiable", &Boli::Visiable);
});

}  // namespace ib
