#pragma once
// What one frame draws, in drawing order. Every enabled mesh and line renderer on an active
// node contributes one entry per material. Order, as the engine defines it:
//   - opaque queues (up to 2500) first: by queue, then sorting order, then nearest first;
//   - then the transparent ones: by sorting order, then queue, then farthest first, so that
//     blending sees what lies behind; overlay lines (queue and order 5000) come last of all.
// Ties keep scene order, so a frame is drawn the same way every time.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "vorn/core/scene.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/renderable.hpp"

namespace desktop::gl {

struct DrawItem {
  const vorn::Renderable* renderer = nullptr;
  const vorn::Material* material = nullptr;  // null: drawn with the missing-shader colour
  bool line = false;                         // a LineRenderer, else a MeshRenderer
  int queue = 0;
  int sortingOrder = 0;
  float distance = 0;  // from the viewer to the renderer's bounds centre
  std::uint32_t sequence = 0;
};

class DrawList {
 public:
  static constexpr int kLastOpaqueQueue = 2500;

  // Collects and orders the scene's renderers as seen from `viewer` (world position). Keeps
  // its storage between frames.
  void Build(const vorn::Scene& scene, const glm::vec3& viewer);
  std::span<const DrawItem> items() const { return items_; }

 private:
  void Visit(const vorn::Node& node, const glm::vec3& viewer);
  void Add(const vorn::Renderable& renderer, bool line, const glm::vec3& viewer);

  std::vector<DrawItem> items_;
};

}  // namespace desktop::gl
