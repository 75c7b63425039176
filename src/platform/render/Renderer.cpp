#include "platform/Renderer.h"

#include <atomic>

namespace ib {

namespace {
std::atomic<uint64_t> gNextRenderer{1};
}

Renderer::Renderer() : creationIndex_(gNextRenderer++) {}

Material* Renderer::material() {
  if (ownMaterial_ && sharedMaterial == ownMaterial_) return ownMaterial_.get();
  if (sharedMaterial) {
    ownMaterial_ = sharedMaterial->Clone();
    ownMaterial_->name = sharedMaterial->name + " (Instance)";
  } else {
    ownMaterial_ = std::make_shared<Material>(defaultShader());
  }
  sharedMaterial = ownMaterial_;
  return ownMaterial_.get();
}

std::vector<const Material*> Renderer::materialsToDraw() const {
  std::vector<const Material*> out;
  out.push_back(sharedMaterial ? sharedMaterial.get() : Material::Default(defaultShader()).get());
  for (auto& m : sharedMaterials)
    if (m) out.push_back(m.get());
  return out;
}

float Renderer::sortDepth() const { return transform()->position().z; }

}  // namespace ib
