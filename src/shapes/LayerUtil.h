#pragma once
// Small scene helpers shared by the shape components.
#include <string>

#include "platform/Engine.h"

namespace ib::shapes_detail {

/// The direct child named `name` carrying a T: created (with the T) when
/// missing; a child of that name without a T gets one.
template <class T>
T* FindOrCreateLayer(GameObject* parent, const std::string& name) {
  GameObject* child = nullptr;
  for (auto& c : parent->children())
    if (c->name == name) {
      child = c.get();
      break;
    }
  if (!child) child = GameObject::Create(name, parent);
  T* t = child->GetComponent<T>();
  return t ? t : child->AddComponent<T>();
}

template <class T>
T* FindOrAdd(GameObject* go) {
  T* t = go->GetComponent<T>();
  return t ? t : go->AddComponent<T>();
}

/// Size of the object's rectangle transform: its sizeDelta plus the share of
/// the parent's rectangle its anchors span (level pieces anchor to a point,
/// so this is usually sizeDelta).
Vector2 RectSize(const GameObject* go);
/// Sets the size RectSize reports.
void SetRectSize(GameObject* go, Vector2 size);

}  // namespace ib::shapes_detail
