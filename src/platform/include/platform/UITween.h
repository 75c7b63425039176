#pragma once
// Tweens of widgets on top of Tweens::To: fades of a graphic's colour alpha
// or a canvas group's alpha, colours, and moves and sizes of rectangles. Each
// tween targets its widget, so it dies with it; screens usually run them on
// real time (SetUpdate(true)) so that a paused game still animates its menus.
#include "platform/Tween.h"

namespace ib {

class Graphic;
class CanvasGroup;
class GameObject;

struct UITweens {
  /// Fades `graphic.color.a` to `alpha` over `duration` seconds.
  static std::shared_ptr<ValueTween<float>> Fade(Graphic* graphic, float alpha, float duration);
  /// Fades a canvas group's alpha (the whole subtree) to `alpha`.
  static std::shared_ptr<ValueTween<float>> Fade(CanvasGroup* group, float alpha, float duration);
  /// Changes `graphic.color` to `to`.
  static std::shared_ptr<ValueTween<Color>> ColorTo(Graphic* graphic, Color to, float duration);
  /// Moves the RectTransform's anchoredPosition (canvas units) to `to`.
  static std::shared_ptr<ValueTween<Vector3>> AnchorPos(GameObject* widget, Vector2 to, float duration);
  /// Changes the RectTransform's sizeDelta to `to`.
  static std::shared_ptr<ValueTween<Vector3>> SizeDelta(GameObject* widget, Vector2 to, float duration);
};

}  // namespace ib
