#include "desktop/gl/draw_list.hpp"

#include <algorithm>

#include "vorn/render/line_renderer.hpp"
#include "vorn/render/mesh_renderer.hpp"

namespace desktop::gl {

void DrawList::Build(const vorn::Scene& scene, const glm::vec3& viewer) {
  items_.clear();
  for (const auto& root : scene.roots()) Visit(*root, viewer);
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    const bool aOpaque = a.queue <= kLastOpaqueQueue, bOpaque = b.queue <= kLastOpaqueQueue;
    if (aOpaque != bOpaque) return aOpaque;
    if (aOpaque) {
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (a.distance != b.distance) return a.distance < b.distance;
    } else {
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.distance != b.distance) return a.distance > b.distance;
    }
    return a.sequence < b.sequence;
  });
}

void DrawList::Visit(const vorn::Node& node, const glm::vec3& viewer) {
  if (!node.activeSelf()) return;
  for (const auto& component : node.components()) {
    if (!component->enabled()) continue;
    if (auto* mesh = dynamic_cast<const vorn::MeshRenderer*>(component.get())) {
      if (mesh->mesh()) Add(*mesh, false, viewer);
    } else if (auto* line = dynamic_cast<const vorn::LineRenderer*>(component.get())) {
      if (line->positionCount() >= 2) Add(*line, true, viewer);
    }
  }
  for (const auto& child : node.children()) Visit(*child, viewer);
}

void DrawList::Add(const vorn::Renderable& renderer, bool line, const glm::vec3& viewer) {
  const float distance = glm::length(renderer.bounds().center() - viewer);
  auto add = [&](const vorn::Material* material) {
    items_.push_back(DrawItem{&renderer, material, line, material ? material->renderQueue() : vorn::RenderQueue::Geometry,
                              renderer.sortingOrder(), distance, static_cast<std::uint32_t>(items_.size())});
  };
  const auto materials = renderer.sharedMaterials();
  if (materials.empty()) add(nullptr);
  for (const auto& material : materials) add(material.get());
}

}  // namespace desktop::gl
