/*
 * Vibrates through the host activity when the player's switch allows it, and pairs that vibration
 * with the star jingle, once per earned star, on the win display.
 */
#include "services/PhoneVibrate.h"

#include <optional>

#include "data/PrefKeys.h"
#include "flow/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/HostActivity.h"
#include "platform/Prefs.h"
#include "services/GameSound.h"

namespace ib {

namespace {

// Empty until the first query reads the preference; after that the cached value answers, so a
// change to the preference alone isn't noticed.
std::optional<bool> gOpenShake;

RegisterComponent<IPhoneVibrate> reg("IPhoneVibrate", [](auto& f) {
  f.Field("counter", &IPhoneVibrate::counter);
  f.Method("Vibrate", &IPhoneVibrate::Vibrate);
});

}  // namespace

bool PhoneVibrate::ifOpenShake() {
  if (!gOpenShake) gOpenShake = PlayerPrefs::GetInt(PrefKeys::isShake, 1) == 1;
  return *gOpenShake;
}

void PhoneVibrate::SetIfOpenShake(bool on) { gOpenShake = on; }

void PhoneVibrate::Vibrate() {
  if (ifOpenShake()) Shake(consttime, false);
}

void PhoneVibrate::VibrateByTime(int64_t time) {
  if (ifOpenShake()) Shake(time, false);
}

void PhoneVibrate::Shake(int64_t time, bool) { HostActivity::Current().StartShock(time); }

void PhoneVibrate::Shake(int) {}

int PhoneVibrate::CheckIOSShakeType() { return shakeType; }

void PhoneVibrate::Reset() { gOpenShake.reset(); }

void IPhoneVibrate::OnEnable() { counter = 0; }

void IPhoneVibrate::Vibrate() {
  GameController* gc = GameController::Instance.get();
  // With two stars, calls one and two play and the third stops here, until OnEnable resets the
  // counter.
  if (!gc || counter >= gc->CurrStar()) return;
  if (GameSound* s = GameSound::Instance()) s->settlementPlay(GameSound::STATE_SETTLEMENT::STAR);
  PhoneVibrate::Vibrate();
  ++counter;
}

}  // namespace ib
