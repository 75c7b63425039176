#pragma once
// The orthographic camera: what part of the world the screen shows, and the
// conversion between screen pixels (origin bottom left) and world units.
#include "platform/Engine.h"

namespace ib {

class Camera : public Component {
 public:
  /// Half the visible height in world units (on the reference screen, when one is set).
  float orthographicSize = 10;
  /// The screen the view is laid out for; zero: none. A target narrower than
  /// its aspect shows more height instead of less width, so the reference
  /// width always stays in view; wider targets keep the height.
  Vector2 referenceResolution{0, 0};
  Color backgroundColor{0.95f, 0.95f, 0.92f, 1};
  float depth = 0;
  /// Layers this camera draws (bit per layer).
  int cullingMask = -1;

  /// The first enabled camera on an object tagged "MainCamera", else the first enabled camera.
  static Camera* main();

  Vector3 ScreenToWorldPoint(Vector3 screen) const {
    return ScreenToWorldPoint(screen, Screen::width(), Screen::height());
  }
  Vector3 WorldToScreenPoint(Vector3 world) const {
    return WorldToScreenPoint(world, Screen::width(), Screen::height());
  }
  /// The same for a target of the given pixel size (off-screen renders).
  Vector3 ScreenToWorldPoint(Vector3 screen, int width, int height) const;
  Vector3 WorldToScreenPoint(Vector3 world, int width, int height) const;
  float aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }
  /// Half the visible height on a target of the given size.
  float OrthographicSizeFor(int width, int height) const;
  /// The world rectangle seen on a target of the given size.
  Rect WorldView(int width, int height) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace ib
