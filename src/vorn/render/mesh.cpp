#include "vorn/render/mesh.hpp"

#include <stdexcept>

#include "fmt/format.h"

namespace vorn {

void Mesh::SetVertices(std::span<const Vector3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  ++version_;
}

void Mesh::SetNormals(std::span<const Vector3> normals) {
  normals_.assign(normals.begin(), normals.end());
  ++version_;
}

void Mesh::SetUV(std::span<const Vector2> uv) {
  uv_.assign(uv.begin(), uv.end());
  ++version_;
}

void Mesh::SetColors(std::span<const Color> colors) {
  colors_.assign(colors.begin(), colors.end());
  ++version_;
}

void Mesh::SetTriangles(std::span<const int> triangles) {
  if (triangles.size() % 3 != 0)
    throw std::invalid_argument(fmt::format("mesh '{}': {} triangle indices is not a multiple of 3", name(),
                                            triangles.size()));
  for (size_t i = 0; i < triangles.size(); ++i)
    if (triangles[i] < 0 || triangles[i] >= vertexCount())
      throw std::invalid_argument(fmt::format("mesh '{}': triangle index {} at {} is outside the {} vertices",
                                              name(), triangles[i], i, vertexCount()));
  triangles_.assign(triangles.begin(), triangles.end());
  ++version_;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 lo = vertices_.front(), hi = vertices_.front();
  for (const Vector3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = Bounds::FromMinMax(lo, hi);
}

}  // namespace vorn
