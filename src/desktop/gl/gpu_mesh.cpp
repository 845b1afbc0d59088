#include "desktop/gl/gpu_mesh.hpp"

#include <algorithm>

namespace desktop::gl {
namespace {

// Grows a buffer to at least `bytes` (doubling, so a slowly growing line reallocates rarely)
// and writes `data` at its start.
void Write(GLenum target, size_t& capacity, const void* data, size_t bytes) {
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

GpuMesh::GpuMesh() : vertexArray_(MakeVertexArray()), vertexBuffer_(MakeBuffer()), indexBuffer_(MakeBuffer()) {
  glBindVertexArray(vertexArray_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.get());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.get());
  DescribeVertexLayout();
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GpuMesh::Upload(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices) {
  glBindVertexArray(vertexArray_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.get());
  Write(GL_ARRAY_BUFFER, vertexCapacity_, vertices.data(), vertices.size_bytes());
  Write(GL_ELEMENT_ARRAY_BUFFER, indexCapacity_, indices.data(), indices.size_bytes());
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  indexCount_ = static_cast<int>(indices.size());
}

void GpuMesh::Draw() const {
  if (indexCount_ == 0) return;
  glBindVertexArray(vertexArray_.get());
  glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

}  // namespace desktop::gl
