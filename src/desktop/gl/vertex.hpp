#pragma once
// The one vertex layout every draw uses, matching the shader prelude's inputs 0..3.
#include <glm/glm.hpp>

namespace desktop::gl {

struct Vertex {
  glm::vec3 position{0};
  glm::vec3 normal{0, 0, -1};
  glm::vec2 uv{0};
  glm::vec4 color{1};
};

// Describes Vertex to the bound vertex array and array buffer.
void DescribeVertexLayout();

}  // namespace desktop::gl
