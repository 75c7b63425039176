/*
 * Converts between sizeDelta and real size by adding or subtracting the anchor share, which
 * recurses up the parents while anchors span them.
 */
#include "shapes/LayerUtil.h"

namespace ib::shapes_detail {
namespace {
Vector2 AnchorShare(const GameObject* go) {
  const RectTransform* rt = go->rect();
  Vector2 span = rt->anchorMax - rt->anchorMin;
  if (span == Vector2{} || !go->parent() || !go->parent()->rect()) return {};
  // Anchors 0 to 1 in a parent 10 wide give 10, so a sizeDelta of -2 reads as 8.
  Vector2 parent = RectSize(go->parent());
  return {span.x * parent.x, span.y * parent.y};
}
}  // namespace

Vector2 RectSize(const GameObject* go) {
  const RectTransform* rt = go->rect();
  if (!rt) return {};
  return rt->sizeDelta + AnchorShare(go);
}

void SetRectSize(GameObject* go, Vector2 size) {
  RectTransform* rt = go->rect();
  if (!rt) return;
  rt->sizeDelta = size - AnchorShare(go);
}

}  // namespace ib::shapes_detail
