#pragma once
// Vibration through the host, when the player has it on; and the win
// display's helper that vibrates once for every star earned.
#include <cstdint>

#include "platform/Engine.h"

namespace ib {

class PhoneVibrate {
 public:
  /// Vibration on: the preference "isShake" (default 1) until set.
  static bool ifOpenShake();
  /// The settings switches call this together with storing "isShake".
  static void SetIfOpenShake(bool on);
  static constexpr int64_t consttime = 10;  ///< default duration value
  static constexpr int shakeType = 2;       ///< another platform's setting; unused here

  static void Vibrate();
  static void VibrateByTime(int64_t time);
  /// Asks the host to vibrate, on or off (`flag` is unused).
  static void Shake(int64_t time, bool flag);
  /// Another platform's kind of vibration: nothing here.
  static void Shake(int type);
  /// Another platform's model table: always `shakeType` here.
  static int CheckIOSShakeType();

  /// Forgets the switch so that the preference is read again (tests).
  static void Reset();
};

/// On the star animation of the win display: each call up to the number of
/// stars earned plays the star jingle and vibrates once.
class IPhoneVibrate : public Component {
 public:
  int counter = 0;
  void Vibrate();
  void OnEnable() override;
};

}  // namespace ib
