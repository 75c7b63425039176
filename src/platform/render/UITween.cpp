// Widget tweens: fades, colours, anchored positions and sizes.
#include "platform/UI.h"

namespace ib {

// Only alpha is written, so changes made elsewhere to the other channels survive the fade. The
// lambdas hold a raw pointer, which must be valid whenever they run.
std::shared_ptr<ValueTween<float>> UITweens::Fade(Graphic* g, float alpha, float duration) {
  return Tweens::To([g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, duration, g);
}

std::shared_ptr<ValueTween<float>> UITweens::Fade(CanvasGroup* group, float alpha, float duration) {
  return Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, alpha, duration, group);
}

// All four channels are written, alpha included, so a Fade running on the same graphic competes
// with this tween.
std::shared_ptr<ValueTween<Color>> UITweens::ColorTo(Graphic* g, Color to, float duration) {
  return Tweens::To([g] { return g->color; }, [g](Color c) { g->color = c; }, to, duration, g);
}

// The 2D position travels as a Vector3 and the setter drops z. RectOf is asked again at each step,
// so no reference is kept between frames.
std::shared_ptr<ValueTween<Vector3>> UITweens::AnchorPos(GameObject* w, Vector2 to, float duration) {
  return Tweens::To([w] { return Vector3(UILayout::RectOf(w).anchoredPosition); },
                    [w](Vector3 v) {
                      UILayout::RectOf(w).anchoredPosition = {v.x, v.y};
                    },
                    Vector3(to), duration, w);
}

std::shared_ptr<ValueTween<Vector3>> UITweens::SizeDelta(GameObject* w, Vector2 to, float duration) {
  return Tweens::To([w] { return Vector3(UILayout::RectOf(w).sizeDelta); },
                    [w](Vector3 v) {
                      UILayout::RectOf(w).sizeDelta = {v.x, v.y};
                    },
                    Vector3(to), duration, w);
}

}  // namespace ib
