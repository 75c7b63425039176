// Scroll views: drag, glide, elastic pull or clamp, normalized position.
#include <cmath>
#include <limits>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace ib {

// Scrolls a content object behind a view by changing its anchoredPosition. UpdateBounds measures
// both boxes in the view's local space, CalculateOffset turns them into the shift that brings an
// overrun end back, and the drag, wheel and per-frame code add that shift to the position they
// want. CalculateOffset reads the stored bounds, so its callers refresh them first. During a drag
// the pointer decides the position; LateUpdate measures the resulting speed, carries it on as a
// glide after release, runs the elastic pull and tells listeners when the position has changed.
static RegisterComponent<ScrollRect> kScrollReg("ScrollRect", [](auto& f) {
  f.Field("content", &ScrollRect::content);
  f.Field("viewport", &ScrollRect::viewport);
  f.Field("horizontal", &ScrollRect::horizontal);
  f.Field("vertical", &ScrollRect::vertical);
  f.Enum("movementType", &ScrollRect::movementType,
         {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
          {"Elastic", ScrollRect::MovementType::Elastic},
          {"Clamped", ScrollRect::MovementType::Clamped}});
  f.Field("elasticity", &ScrollRect::elasticity);
  f.Field("inertia", &ScrollRect::inertia);
  f.Field("decelerationRate", &ScrollRect::decelerationRate);
  f.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
});

namespace {

float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// A critically damped spring towards `target` (the elastic pull).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // Keeps the division below finite when elasticity is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step crossed the target: going from 10 to 20, an out of 21 makes both sides
  // true. The value then lands on the target with no speed, so the spring does not swing past it.
  if ((originalTo - current > 0) == (out > originalTo)) {
    out = originalTo;
    velocity = dt > 0 ? (out - originalTo) / dt : 0;
  }
  return out;
}

}  // namespace

GameObject* ScrollRect::view() const { return viewport ? viewport.get() : gameObject(); }

// ContentPosition and SetContentPosition dereference content without a test, so their callers
// check this first.
bool ScrollRect::Ready() const { return content && content->parent(); }

Vector2 ScrollRect::ContentPosition() const { return content->rect() ? content->rect()->anchoredPosition : Vector2{}; }

void ScrollRect::UpdateBounds() {
  if (!Ready()) return;
  UILayout::Placement vp = UILayout::Resolve(view()), cp = UILayout::Resolve(content.get());
  viewBounds_ = {{vp.local.x, vp.local.y}, {vp.local.xMax(), vp.local.yMax()}};
  // Maps content space to view space by way of the screen. Taking the extremes of the four mapped
  // corners gives an upright box even when the content is rotated.
  Affine2 m = vp.toScreen.Inverse() * cp.toScreen;
  const Rect& r = cp.local;
  Vector2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.xMax(), r.yMax()}),
                  m.Apply({r.x, r.yMax()})};
  Vector2 mn = c[0], mx = c[0];
  for (auto& p : c) {
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  // Content smaller than the view counts as the view's size, placed by its
  // pivot, so a short list rests where its pivot says and does not scroll.
  Vector2 size = mx - mn, center = (mn + mx) * 0.5f;
  Vector2 pivot = content->rect() ? content->rect()->pivot : Vector2{0.5f, 0.5f};
  Vector2 vsize = viewBounds_.size();
  for (int a = 0; a < 2; ++a) {
    float excess = At(vsize, a) - At(size, a);
    if (excess > 0) {
      // With a view of 0..100, content at 40..100 and pivot 1, the excess is 40 and the centre
      // moves from 70 to 50. The widened box is 0..100, the same as the view, so no offset
      // results.
      At(center, a) -= excess * (At(pivot, a) - 0.5f);
      At(size, a) = At(vsize, a);
    }
  }
  contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Gives the correction to add on top of delta so that the content covers the view again; zero
// means delta is fine as it is. With a view of 0..100 and content that would lie at 10..210, the
// result is -10.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  bool axes[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    if (!axes[a]) continue;
    float mn = At(contentBounds_.min, a) + At(delta, a), mx = At(contentBounds_.max, a) + At(delta, a);
    float maxOffset = At(viewBounds_.max, a) - mx;
    float minOffset = At(viewBounds_.min, a) - mn;
    // The small tolerance keeps rounding noise from counting as an overrun, which would keep the
    // spring in LateUpdate running.
    if (minOffset < -0.001f)
      At(offset, a) = minOffset;
    else if (maxOffset > 0.001f)
      At(offset, a) = maxOffset;
  }
  return offset;
}

// Turns an overrun into a shorter one with the same sign that stays below viewSize however far the
// finger goes. For a view of 100, an overrun of 100 becomes about 35 and one of 300 about 62.
float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentPosition(Vector2 p) {
  RectTransform& rt = UILayout::RectOf(content.get());
  // An axis that is switched off keeps its present coordinate, so callers may pass a full
  // position.
  if (!horizontal) p.x = rt.anchoredPosition.x;
  if (!vertical) p.y = rt.anchoredPosition.y;
  if (p == rt.anchoredPosition) return;
  rt.anchoredPosition = p;
  UpdateBounds();
}

// Taking the present position as the previous one keeps the first LateUpdate from reporting a move
// that did not happen.
void ScrollRect::OnEnable() {
  prevPosition_ = Ready() ? ContentPosition() : Vector2{};
  velocity_ = {};
  dragging_ = false;
}

void ScrollRect::Start() {
  if (!Ready())
    Log::Warning("ScrollRect on '", gameObject()->Path(), "' has no content below a parent: it will not scroll");
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  // A second pointer cannot take over a running drag. OnDrag and OnEndDrag compare pointer ids for
  // the same reason.
  if (!Ready() || dragging_) return;
  UpdateBounds();
  // From the press, so the content stays under the finger through the drag threshold.
  if (!UILayout::ScreenToLocal(view(), e.pressPosition, pointerStart_)) return;
  contentStart_ = ContentPosition();
  dragging_ = true;
  dragPointer_ = e.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.pointerId != dragPointer_ || !Ready()) return;
  Vector2 local;
  if (!UILayout::ScreenToLocal(view(), e.position, local)) return;
  UpdateBounds();
  // Worked out from the start of the drag rather than from the last event, so the resistance added
  // below does not build up from one event to the next.
  Vector2 pos = contentStart_ + (local - pointerStart_);
  Vector2 offset = CalculateOffset(pos - ContentPosition());
  pos += offset;
  if (movementType == MovementType::Elastic) {
    // Beyond an end the content follows the finger less and less.
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, viewBounds_.size().x);
    // The offset has already put the content back at its end, and this lets part of the overrun
    // return. Dragged 100 too far in a view of 100, the offset is -100 and the content rests about
    // 35 past the end.
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, viewBounds_.size().y);
  }
  SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!Ready() || dragging_) return;
  UpdateBounds();
  // Turning the wheel down (or right) shows what lies further down (right): the content moves the other way.
  Vector2 step = e.scrollDelta * -scrollSensitivity;
  if (!horizontal) step.x = 0;
  if (!vertical) step.y = 0;
  // Leaves before the velocity is cleared, so a wheel turn along a switched-off axis does not stop
  // a glide.
  if (step == Vector2{}) return;
  velocity_ = {};
  Vector2 pos = ContentPosition() + step;
  // Not even an elastic view goes past an end for the wheel: it would only spring back.
  if (movementType != MovementType::Unrestricted) pos += CalculateOffset(pos - ContentPosition());
  SetContentPosition(pos);
}

void ScrollRect::LateUpdate() {
  if (!Ready()) return;
  // The layout must be settled before measuring, or the bounds would describe the content's old
  // size.
  LayoutRebuilder::Rebuild(content.get());
  UpdateBounds();
  // Unscaled time keeps the view moving while game time is slowed or paused.
  float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 pos = ContentPosition();
    for (int a = 0; a < 2; ++a) {
      // Chosen per axis: one axis can spring back while the other still glides.
      if (movementType == MovementType::Elastic && At(offset, a) != 0) {
        float speed = At(velocity_, a);
        At(pos, a) = SmoothDamp(At(pos, a), At(pos, a) + At(offset, a), speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        At(velocity_, a) = speed;
      } else if (inertia) {
        // The rate is the share of speed left after one second, whatever the frame rate. With
        // 0.25, a speed of 400 drops to 200 in half a second.
        At(velocity_, a) *= std::pow(decelerationRate, dt);
        // Decay alone would not reach zero, so a crawl below one unit per second is cut off and
        // the view can come to rest.
        if (std::fabs(At(velocity_, a)) < 1) At(velocity_, a) = 0;
        At(pos, a) += At(velocity_, a) * dt;
      } else {
        At(velocity_, a) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      Vector2 o = CalculateOffset(pos - ContentPosition());
      pos += o;
      for (int a = 0; a < 2; ++a)
        if (At(o, a) != 0) At(velocity_, a) = 0;  // an end stops the glide
    }
    SetContentPosition(pos);
  }
  if (dragging_ && inertia && dt > 0) {
    // Needs prevPosition_ from the last frame, so it must run before that is updated below. The
    // blend weight is dt * 10: a 0.02 s frame counts for a fifth, and one of 0.1 s or more
    // replaces the old speed.
    Vector2 fresh = (ContentPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  Vector2 now = ContentPosition();
  if (now != prevPosition_) {
    // Stored before the callback, so a listener that moves the content gets that move reported on
    // the next LateUpdate.
    prevPosition_ = now;
    onValueChanged.Invoke(normalizedPosition());
  }
}

// On each axis 0 shows the content's min end and 1 its max end. A view of 0..100 over content at
// -50..150 hides 100 units, 50 of them before the view, which gives 0.5. Values leave 0..1 while
// the content is pulled past an end.
Vector2 ScrollRect::normalizedPosition() const {
  if (!Ready()) return {};
  auto* self = const_cast<ScrollRect*>(this);
  self->UpdateBounds();
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    float hidden = At(contentBounds_.size(), a) - At(viewBounds_.size(), a);
    float fromMin = At(viewBounds_.min, a) - At(contentBounds_.min, a);
    // With nothing hidden there is no range to divide by, so the answer is one end or the other.
    if (hidden <= 0.001f)
      At(out, a) = fromMin > 0.001f ? 1.0f : 0.0f;
    else
      At(out, a) = fromMin / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedAxis(int axis, float v) {
  if (!Ready()) return;
  UpdateBounds();
  float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
  // With 200 units hidden, a view starting at 0 and v = 0.25, the content's min must lie at -50. v
  // is not clamped, so values outside 0..1 place the content past its ends.
  float wantMin = At(viewBounds_.min, axis) - v * hidden;
  Vector2 pos = ContentPosition();
  At(pos, axis) += wantMin - At(contentBounds_.min, axis);
  At(velocity_, axis) = 0;
  // The axis is set even when scrolling along it is off: code may place what the finger may not.
  RectTransform& rt = UILayout::RectOf(content.get());
  rt.anchoredPosition = pos;
  UpdateBounds();
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  SetNormalizedAxis(0, p.x);
  SetNormalizedAxis(1, p.y);
}

// Shifts the content so that the child's centre meets the view's centre, as far as the ends allow.
// The move is immediate, and listeners hear of it in the next LateUpdate.
void ScrollRect::SnapTo(GameObject* child) {
  if (!Ready() || !child) return;
  LayoutRebuilder::Rebuild(content.get());
  UpdateBounds();
  UILayout::Placement vp = UILayout::Resolve(view()), cp = UILayout::Resolve(child);
  Affine2 m = vp.toScreen.Inverse() * cp.toScreen;
  Vector2 c = m.Apply({cp.local.x + cp.local.width * 0.5f, cp.local.y + cp.local.height * 0.5f});
  Vector2 viewCenter = (viewBounds_.min + viewBounds_.max) * 0.5f;
  Vector2 delta = viewCenter - c;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  // Keep the content's ends inside the view, whatever the movement type.
  for (int a = 0; a < 2; ++a) {
    // With a view of 0..100, content at 0..200 and a child centred at 180, delta starts as -130.
    // That would leave the content's max at 70, so 30 is given back and delta becomes -100.
    float mn = At(contentBounds_.min, a) + At(delta, a), mx = At(contentBounds_.max, a) + At(delta, a);
    if (mn > At(viewBounds_.min, a))
      At(delta, a) -= mn - At(viewBounds_.min, a);
    else if (mx < At(viewBounds_.max, a))
      At(delta, a) += At(viewBounds_.max, a) - mx;
  }
  RectTransform& rt = UILayout::RectOf(content.get());
  rt.anchoredPosition = rt.anchoredPosition + delta;
  velocity_ = {};
  UpdateBounds();
}

}  // namespace ib
