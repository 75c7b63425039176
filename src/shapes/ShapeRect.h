#pragma once
// The rectangle shape of walls, floors and platforms: a "bg" rectangle grown
// by `border` under an "fg" rectangle, optionally sized with its box collider
// from the rectangle transform, and tinted with the level background's shape colour.
#include <memory>

#include "shapes/RectCore.h"

namespace ib {

class ShapeRect : public Component {
 public:
  /// When true, `rect` and the box collider come from the rectangle
  /// transform's size: the local origin is the collider box's lower-left
  /// corner, the bg layer covers the box exactly, the fg layer is inset by `border`.
  bool fitBoxCollider = false;
  /// The fg rectangle in local units (x min, y min, width, height).
  Rect rect;
  float border = 0.025f;
  std::shared_ptr<Material> bg;
  /// Tinted (the shared material itself) when its name contains "shapefg1".
  std::shared_ptr<Material> fg;
  Ref<RectCore> m_bg;
  Ref<RectCore> m_fg;
  bool _isInit = false;

  void Start() override;
  void OnEnable() override;
  /// Sizes, finds or creates and builds the two layers.
  void SyncAttribs();

 private:
  void TintFill();
};

}  // namespace ib
