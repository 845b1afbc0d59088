#pragma once
// Geometry: vertex streams, triangles (clockwise seen from the front, as the left-handed
// engine draws them) and local bounds. Setting a stream reuses its storage, so a mesh rewritten
// every frame with the same sizes does not allocate.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/core/object.hpp"
#include "vorn/physics/bounds.hpp"

namespace vorn {

class Mesh : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  std::span<const Vector3> vertices() const { return vertices_; }
  std::span<const Vector3> normals() const { return normals_; }
  std::span<const Vector2> uv() const { return uv_; }
  std::span<const Color> colors() const { return colors_; }
  std::span<const int> triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::span<const Vector3> vertices);
  // The vertices to rewrite in place, their count kept: an edit as SetVertices is, without
  // the copy, for a mesh redrawn every frame.
  std::span<Vector3> EditVertices() {
    ++version_;
    return vertices_;
  }
  void SetNormals(std::span<const Vector3> normals);
  void SetUV(std::span<const Vector2> uv);
  void SetColors(std::span<const Color> colors);
  // Every index must name an existing vertex; throws std::invalid_argument otherwise.
  void SetTriangles(std::span<const int> triangles);
  // Empties every stream, keeping the storage.
  void Clear();

  // Local bounds; not updated by the setters (call RecalculateBounds, as the engine expects).
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  // The box around all vertices; zero at the origin for an empty mesh.
  void RecalculateBounds();

  // A hint for a GPU backend that the mesh changes often.
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }
  // Changes on every edit, so a renderer knows when to upload again.
  std::uint64_t version() const { return version_; }

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  Bounds bounds_;
  std::uint64_t version_ = 0;
  bool dynamic_ = false;
};

}  // namespace vorn
