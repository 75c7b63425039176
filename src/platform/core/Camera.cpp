/*
 * Converts between screen pixels and world units for an orthographic view and finds the main
 * camera. OnEnable and OnDisable keep the list that main searches. The conversions share
 * OrthographicSizeFor, so they agree on how much a narrow screen shows; they take no account of
 * the camera's rotation.
 */
#include "platform/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/ComponentRegistry.h"

namespace ib {

static RegisterComponent<Camera> kReg("Camera", [](auto& f) {
  f.Field("orthographicSize", &Camera::orthographicSize);
  f.Field("referenceResolution", &Camera::referenceResolution);
  f.Field("backgroundColor", &Camera::backgroundColor);
  f.Field("depth", &Camera::depth);
  f.Field("cullingMask", &Camera::cullingMask);
});

namespace {
// Enabled cameras in the order they were enabled; the game asks for the main
// camera many times a step, so it must not walk the scene.
std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

void Camera::OnEnable() { Enabled().push_back(this); }

void Camera::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// A tagged camera wins wherever it stands in the list; otherwise the first active one is used, or
// null if there is none.
Camera* Camera::main() {
  Camera* any = nullptr;
  for (Camera* c : Enabled()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->CompareTag("MainCamera")) return c;
    if (!any) any = c;
  }
  return any;
}

// A screen narrower than the reference gets a larger size, so the reference width stays in view.
// With reference 640x1136 and size 5, a 640x1280 screen gives 5 * 819200 / 727040, about 5.63.
float Camera::OrthographicSizeFor(int w, int h) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return orthographicSize;
  // Compared as cross products, so the reference screen itself keeps the size bit for bit.
  float wide = static_cast<float>(w) * referenceResolution.y, narrow = referenceResolution.x * static_cast<float>(h);
  return wide >= narrow ? orthographicSize : orthographicSize * narrow / wide;
}

// w and h must not be zero. Pixel x 0 is the view's left edge and w / 2 is cam.x; s.z counts from
// the camera's own z.
Vector3 Camera::ScreenToWorldPoint(Vector3 s, int w, int h) const {
  Vector3 cam = transform()->position();
  float aspect = static_cast<float>(w) / static_cast<float>(h), size = OrthographicSizeFor(w, h);
  return {cam.x + (s.x / static_cast<float>(w) - 0.5f) * 2 * size * aspect,
          cam.y + (s.y / static_cast<float>(h) - 0.5f) * 2 * size, cam.z + s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p, int w, int h) const {
  Vector3 cam = transform()->position();
  float aspect = static_cast<float>(w) / static_cast<float>(h), size = OrthographicSizeFor(w, h);
  return {((p.x - cam.x) / (2 * size * aspect) + 0.5f) * static_cast<float>(w),
          ((p.y - cam.y) / (2 * size) + 0.5f) * static_cast<float>(h), p.z - cam.z};
}

Rect Camera::WorldView(int w, int h) const {
  Vector3 cam = transform()->position();
  float halfH = OrthographicSizeFor(w, h), halfW = halfH * static_cast<float>(w) / static_cast<float>(h);
  return {cam.x - halfW, cam.y - halfH, 2 * halfW, 2 * halfH};
}

}  // namespace ib
