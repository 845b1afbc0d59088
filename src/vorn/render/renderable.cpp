#include "vorn/render/renderable.hpp"

#include "vorn/core/engine.hpp"

namespace vorn {

Material* Renderable::sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front().get(); }

void Renderable::SetSharedMaterial(Material* material) {
  if (materials_.empty())
    materials_.emplace_back(material);
  else
    materials_.front() = material;
}

void Renderable::SetSharedMaterials(std::span<Material* const> materials) {
  materials_.assign(materials.begin(), materials.end());
}

Material* Renderable::material() {
  Material* shared = sharedMaterial();
  if (!shared || (instance_ && shared == instance_.get())) return shared;
  Material& copy = engine().CreateAsset<Material>(*shared);
  copy.SetName(shared->name() + " (Instance)");
  instance_ = &copy;
  SetSharedMaterial(&copy);
  return &copy;
}

void Renderable::OnDestroy() {
  if (Material* own = instance_.get()) engine().Destroy(*own);
}

}  // namespace vorn
