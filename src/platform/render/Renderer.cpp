#include "platform/Renderer.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace ib {

namespace {
std::atomic<uint64_t> gNextRenderer{1};

// Every renderer alive, each knowing its place for a quick removal. Never
// freed: a scene held in a static may drop its renderers after it would be.
std::mutex gLiveLock;
std::vector<Renderer*>& Live() {
  static auto* all = new std::vector<Renderer*>;
  return *all;
}
}  // namespace

Renderer::Renderer() : creationIndex_(gNextRenderer++) {
  std::lock_guard<std::mutex> lock(gLiveLock);
  liveIndex_ = Live().size();
  Live().push_back(this);
}

Renderer::~Renderer() {
  std::lock_guard<std::mutex> lock(gLiveLock);
  auto& all = Live();
  Renderer* last = all.back();
  all[liveIndex_] = last;
  last->liveIndex_ = liveIndex_;
  all.pop_back();
}

void Renderer::ForEachLive(const std::function<void(Renderer*)>& fn) {
  std::lock_guard<std::mutex> lock(gLiveLock);
  for (Renderer* r : Live()) fn(r);
}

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

float Renderer::worldZ() const {
  // Summed in the order Transform::position sums it.
  float z = transform()->localPosition.z;
  for (const GameObject* g = gameObject()->parent(); g; g = g->parent()) z += g->transform()->localPosition.z;
  return z;
}

float Renderer::sortDepth() const { return worldZ(); }

}  // namespace ib
