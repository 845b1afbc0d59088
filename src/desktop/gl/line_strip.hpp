#pragma once
// A LineRenderer's polyline as triangles in world space: two vertices per position, offset
// half the width to either side, facing the viewer (or along the node's z with TransformZ
// alignment). Width and colour run from start to end by distance along the line. Joins are
// mitred (the extra corner vertices of the original are not needed for that); each end gets a
// half-disc of `numCapVertices` steps. Front faces point at the viewer. Buffers are kept
// between builds, so a line redrawn every frame allocates nothing once warm.
#include <cstdint>
#include <span>
#include <vector>

#include "desktop/gl/vertex.hpp"
#include "vorn/render/line_renderer.hpp"

namespace desktop::gl {

class LineStrip {
 public:
  void Build(const vorn::LineRenderer& line, const glm::vec3& viewer);

  std::span<const Vertex> vertices() const { return vertices_; }
  std::span<const std::uint32_t> indices() const { return indices_; }

 private:
  void AddCap(const glm::vec3& center, const glm::vec3& side, const glm::vec3& outward, const glm::vec4& color,
              int steps, std::uint32_t from, std::uint32_t to);

  std::vector<glm::vec3> points_;
  std::vector<float> distances_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace desktop::gl
