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
  DropInstance();  // replaced since it was made
  instanceOwner_ = &engine();
  Material& copy = instanceOwner_->CreateAsset<Material>(*shared);
  copy.SetName(shared->name() + " (Instance)");
  instance_ = &copy;
  SetSharedMaterial(&copy);
  return &copy;
}

Renderable::~Renderable() { DropInstance(); }

void Renderable::DropInstance() {
  if (Material* own = instance_.get()) instanceOwner_->Destroy(*own);
  instance_.reset();
}

}  // namespace vorn
