/*
 * Lets the player set the touch offset by pressing near a circle. Update turns the press into a
 * world point, and HitCircle takes the vector from there to the circle's centre as the new offset.
 * SetFinger then places the finger picture and stores the offset, and SetPen turns the pen to
 * match; SetPen reads the finger's angle, so it has to run second.
 */
#include "drawing/TouchAdjust.h"

#include <cmath>

#include "data/DataMgr.h"
#include "data/GameConfig.h"
#include "drawing/Offset.h"
#include "flow/GameController.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/LineRenderer.h"
#include "platform/Physics2D.h"
#include "platform/Resources.h"
#include "platform/Sprite.h"

namespace ib {

static RegisterComponent<TouchAdjust> kReg("TouchAdjust", [](auto& f) {
  f.Field("Deflection", &TouchAdjust::Deflection);
  f.Field("Circle", &TouchAdjust::Circle);
  f.Field("Area", &TouchAdjust::Area);
  f.Field("Finger", &TouchAdjust::Finger);
  f.Field("Pen", &TouchAdjust::Pen);
});

namespace {

// The first collider straight above `p`, or none.
GameObject* FirstAbove(Vector2 p) {
  RaycastHit2D h = Physics2D::Raycast(p, {0, 1});
  return h ? h.collider->gameObject() : nullptr;
}

}  // namespace

void TouchAdjust::OnEnable() {
  GameController* gc = GameController::Instance.get();
  GameConfig* c = gc ? gc->gameConfig() : nullptr;
  if (!Pen || !c || c->categories.pen.empty()) return;
  int i = DataMgr::GetCurUseItemIndex(static_cast<int>(ECategoriesType::pen));
  if (i < 0 || i >= static_cast<int>(c->categories.pen.size())) i = 0;
  const std::string& sp = c->categories.pen[i].sprite.path;
  if (auto* sr = Pen->GetComponentInChildren<SpriteRenderer>(true); sr && !sp.empty())
    if (auto s = Resources::Load<Sprite>(sp)) sr->sprite = s;
}

void TouchAdjust::Start() {
  Offset::SetDeflection(Deflection);
  Vector2 o = Offset::ReadOffset();
  lastOffset = o;
  SetFinger(o);
  SetPen(o);
}

void TouchAdjust::Update() {
  Camera* cam = Camera::main();
  auto world = [cam](Vector2 screen) {
    Vector3 w = cam ? cam->ScreenToWorldPoint(Vector3(screen)) : Vector3(screen);
    return Vector2{w.x, w.y};
  };
  // A touch is followed on each frame, so dragging keeps adjusting the offset, while the mouse
  // counts only on the frame of the press.
  if (Input::touchCount() > 0) {
    HitCircle(world(Input::touches().front().position));
  } else if (Input::GetMouseButtonDown(0)) {
    HitCircle(world(Input::mousePosition()));
  }
}

bool TouchAdjust::HitCircle(Vector2 touchPos) {
  if (!Circle || !std::isfinite(touchPos.x) || !std::isfinite(touchPos.y)) return false;
  if (FirstAbove(touchPos) != Circle.get()) return false;
  Vector3 cp = Circle->transform()->position();
  Vector2 c{cp.x, cp.y};
  // The upward ray has no length limit, so a point far below the circle can hit it as well; the
  // distance test rules that out.
  if (Vector2::Distance(touchPos, c) > kReach) return false;
  // With the centre at (0, 0), a touch at (1, -2) gives (-1, 2): the touch plus the offset lands
  // on the centre.
  Vector2 offset = c - touchPos;
  SetFinger(offset);
  SetPen(offset);
  return true;
}

bool TouchAdjust::HitArea(Vector2 hitPos) const { return Area && FirstAbove(hitPos) == Area.get(); }

void TouchAdjust::SetFinger(Vector2 offset) {
  if (Finger) {
    Transform* t = Finger->transform();
    t->SetLocalPosition({-offset.x, -offset.y, 0});
    float z = 45;
    if (offset.x != 0 || offset.y != 0) {
      // Signed angle from up (0, 1) to the offset; z of up x offset is -offset.x.
      float m = offset.magnitude();
      // Offset (1, 0) gives 90 here and -90 after the sign. A zero offset has no direction and
      // keeps 45.
      z = std::acos(Mathf::Clamp(offset.y / m, -1.0f, 1.0f)) * kRad2Deg;
      if (-offset.x < 0) z = -z;
    }
    t->SetLocalEulerAngles({0, 0, z});
  }
  // Stored even when there is no finger picture to move.
  Offset::WriteOffset(offset);
  Offset::SetDeflection(Deflection);
}

void TouchAdjust::SetPen(Vector2 offset) {
  if (!Pen) return;
  float m = offset.magnitude();
  float z = 135;
  // Offsets shorter than the deflection keep the fixed angle. With Deflection 0.5, offset (0, 1)
  // leaves the finger at 0 and b at 30, so the pen turns to 30.
  if (m != 0 && m >= Deflection) {
    float b = std::asin(Mathf::Clamp(Deflection / m, -1.0f, 1.0f)) * kRad2Deg;
    if (offset.x > 0) b = -b;
    z = (Finger ? Finger->transform()->localEulerAngles.z : 0) + b;
  }
  Pen->transform()->SetLocalEulerAngles({0, 0, z});
}

void TouchAdjust::SetCircle(Vector2 offset) {
  SetFinger(offset);
  SetPen(offset);
}

void TouchAdjust::CleanArea() {
  if (!Area) return;
  // Lines are collected first and destroyed after the walk, so no child list changes while it is
  // being read. Inactive children are skipped with everything below them.
  std::vector<GameObject*> lines;
  std::vector<GameObject*> open{Area.get()};
  while (!open.empty()) {
    GameObject* go = open.back();
    open.pop_back();
    for (auto& ch : go->children()) {
      if (!ch->activeInHierarchy()) continue;
      if (ch->CompareTag("Line"))
        lines.push_back(ch.get());  // its segments go with it
      else
        open.push_back(ch.get());
    }
  }
  for (GameObject* go : lines) Destroy(go);
}

void TouchAdjust::FingerCircle(Vector2) {
  if (!Finger) return;
  if (!lr) {
    GameObject* go = GameObject::Create("按压范围", Finger.get());
    LineRenderer* r = go->AddComponent<LineRenderer>();
    r->useWorldSpace = false;
    r->numCornerVertices = 1;
    r->SetWidth(0.05f, 0.05f);
    lr = r;
  }
  lr->transform()->SetLocalPosition({0, 0, -1});
  // One point per degree plus a last one equal to the first, because 360 % 360 is 0, which closes
  // the ring.
  std::vector<Vector3> ring(361);
  const float radius = 0.95f * Deflection;
  for (int i = 0; i <= 360; ++i) {
    float a = static_cast<float>(i % 360) * kDeg2Rad;
    // Up rotated by i degrees about z.
    ring[i] = {-std::sin(a) * radius, std::cos(a) * radius, 0};
  }
  lr->SetPositions(ring);
}

}  // namespace ib
