#include "desktop/gl/vertex.hpp"

#include <cstddef>

#include "desktop/gl/gl.hpp"

namespace desktop::gl {

void DescribeVertexLayout() {
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, offsetof(Vertex, position));
  attribute(1, 3, offsetof(Vertex, normal));
  attribute(2, 2, offsetof(Vertex, uv));
  attribute(3, 4, offsetof(Vertex, color));
}

}  // namespace desktop::gl
