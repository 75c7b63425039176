/*
 * Reads the current touches, mouse buttons and wheel from Input and turns the changes among them
 * into log lines. Touches that merely rest or move are skipped, so a drag leaves its two ends in
 * the log.
 */
#include "flow/InputTrace.h"

#include "platform/Input.h"
#include "platform/Log.h"

namespace ib {

namespace {
const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  // Reached only by a value outside the phases listed above.
  return "?";
}
}  // namespace

void InputTrace::OnAfterInput() {
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Stationary || t.phase == TouchPhase::Moved) continue;  // only the ends of a drag
    Log::Info("input: touch ", t.fingerId, " ", PhaseName(t.phase), " at (", t.position.x, ", ", t.position.y, ")");
  }
  // Read once, so a press and a release within the same frame are logged at the same point.
  Vector2 m = Input::mousePosition();
  for (int b = 0; b < 3; ++b) {
    if (Input::GetMouseButtonDown(b)) Log::Info("input: mouse ", b, " down at (", m.x, ", ", m.y, ")");
    if (Input::GetMouseButtonUp(b)) Log::Info("input: mouse ", b, " up at (", m.x, ", ", m.y, ")");
  }
  if (Vector2 w = Input::mouseScrollDelta(); w != Vector2{})
    Log::Info("input: wheel (", w.x, ", ", w.y, ") at (", m.x, ", ", m.y, ")");
}

}  // namespace ib
