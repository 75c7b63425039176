/*
 * Stores an offset vector, its use flag and a deflection in PlayerPrefs, with no copy held here,
 * so every read goes back to the stored values.
 */
#include "drawing/Offset.h"

#include <cmath>

#include "platform/Prefs.h"

namespace ib {

namespace {
// Replaces a stored NaN or infinity with the default, so callers get finite numbers.
float Finite(const char* key, float defaultValue) {
  float v = PlayerPrefs::GetFloat(key, defaultValue);
  return std::isfinite(v) ? v : defaultValue;
}
}  // namespace

void Offset::UseOffset(bool flag) { PlayerPrefs::SetInt("useoffset", flag ? 1 : 0); }

void Offset::WriteOffset(Vector2 offset) {
  PlayerPrefs::SetFloat("offsetx", offset.x);
  PlayerPrefs::SetFloat("offsety", offset.y);
}

Vector2 Offset::ReadOffset() { return {Finite("offsetx", 0), Finite("offsety", 0)}; }

float Offset::GetDeflection() { return Finite("offsetdeflection", 0.5f); }

void Offset::SetDeflection(float deflection) { PlayerPrefs::SetFloat("offsetdeflection", deflection); }

}  // namespace ib
