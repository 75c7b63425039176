#include "platform/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/ComponentRegistry.h"

namespace ib {

static RegisterComponent<Camera> kReg("Camera", [](auto& f) {
  f.Field("orthographicSize", &Camera::orthographicSize);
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

Camera* Camera::main() {
  Camera* any = nullptr;
  for (Camera* c : Enabled()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->CompareTag("MainCamera")) return c;
    if (!any) any = c;
  }
  return any;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s, int w, int h) const {
  Vector3 cam = transform()->position();
  float aspect = static_cast<float>(w) / static_cast<float>(h);
  return {cam.x + (s.x / static_cast<float>(w) - 0.5f) * 2 * orthographicSize * aspect,
          cam.y + (s.y / static_cast<float>(h) - 0.5f) * 2 * orthographicSize, cam.z + s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p, int w, int h) const {
  Vector3 cam = transform()->position();
  float aspect = static_cast<float>(w) / static_cast<float>(h);
  return {((p.x - cam.x) / (2 * orthographicSize * aspect) + 0.5f) * static_cast<float>(w),
          ((p.y - cam.y) / (2 * orthographicSize) + 0.5f) * static_cast<float>(h), p.z - cam.z};
}

Rect Camera::WorldView(int w, int h) const {
  Vector3 cam = transform()->position();
  float halfH = orthographicSize, halfW = orthographicSize * static_cast<float>(w) / static_cast<float>(h);
  return {cam.x - halfW, cam.y - halfH, 2 * halfW, 2 * halfH};
}

}  // namespace ib
