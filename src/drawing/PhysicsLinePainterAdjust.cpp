/*
 * Replaces the base painter's steps for where a stroke may start, what blocks a segment and how
 * the pen is made. The base class still drives each frame and calls these overrides.
 */
#include "drawing/PhysicsLinePainterAdjust.h"

#include "flow/GameController.h"
#include "flow/Level.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Prefab.h"

namespace ib {

static RegisterComponent<PhysicsLinePainterAdjust> kReg("PhysicsLinePainterAdjust", [](auto& f) {
  f.Field("powderSystem", &PhysicsLinePainterAdjust::powderSystem);
});

void PhysicsLinePainterAdjust::Start() {
  // The calibration strokes always show the offset being set.
  useOffset = true;
}

bool PhysicsLinePainterAdjust::IsPointInsideCollider(Vector3 point) const {
  // Unlike the base test, colliders tagged "Trigger" refuse a start too.
  return !Physics2D::OverlapPointAll(point, Physics2D::AllLayers, QueryTriggers2D::Collide).empty();
}

bool PhysicsLinePainterAdjust::SegmentBlocked(Vector3 last, Vector2 d, float dist) const {
  // Judges the first hit alone, where the base class examines each hit along the segment.
  RaycastHit2D h = Physics2D::Raycast(last, d.normalized(), dist);
  Collider2D* c = h.collider;
  return c && c->isActiveAndEnabled() && (!c->isTrigger || IsCantContactTrigger(c));
}

void PhysicsLinePainterAdjust::ResetPen(Vector3 point) {
  if (!_pen) {
    if (auto tmpl = Prefab::Load("prefabs/" + OffsetPen())) {
      GameController* gc = GameController::Instance.get();
      Level* lv = gc ? gc->level() : nullptr;
      // The pen is parented to the level object if there is one, otherwise to nothing, and is kept
      // for later strokes.
      _pen = tmpl->Instantiate(lv ? lv->gameObject() : nullptr);
    }
  }
  if (!_pen) return;
  DressPen();  // the pen item may have changed since the screen was last open
  _pen->transform()->SetPosition(point);
  _pen->transform()->SetEulerAngles({0, 0, GetPenRptation()});
}

bool PhysicsLinePainterAdjust::IsTouchEnded(const Touch& touch) {
  return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
}

}  // namespace ib
