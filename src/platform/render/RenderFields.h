#pragma once
// The authored fields every renderer shares, registered with each renderer type.
#include "platform/ComponentRegistry.h"
#include "platform/Renderer.h"

namespace ib::render {

template <class T>
void RendererFields(ComponentFields<T>& f) {
  f.Field("sharedMaterial", &Renderer::sharedMaterial);
  f.Field("material", &Renderer::sharedMaterial);
  f.Field("sharedMaterials", &Renderer::sharedMaterials);
  f.Field("sortingOrder", &Renderer::sortingOrder);
}

}  // namespace ib::render
