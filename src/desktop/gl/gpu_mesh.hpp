#pragma once
// Vertices and triangle indices on the GPU. Uploading again reuses the buffers' storage when
// the data fits, so geometry rewritten every frame (traces, lines) allocates nothing.
#include <cstdint>
#include <span>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/vertex.hpp"

namespace desktop::gl {

class GpuMesh {
 public:
  GpuMesh();
  void Upload(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices);
  // Draws the triangles with the bound program.
  void Draw() const;

 private:
  VertexArray vertexArray_;
  Buffer vertexBuffer_;
  Buffer indexBuffer_;
  size_t vertexCapacity_ = 0;
  size_t indexCapacity_ = 0;
  int indexCount_ = 0;
};

}  // namespace desktop::gl
