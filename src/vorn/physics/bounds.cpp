#include "vorn/physics/bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) {
  Bounds b;
  b.SetMinMax(min, max);
  return b;
}

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
  center_ = (min + max) * 0.5f;
  extents_ = (max - min) * 0.5f;
}

void Bounds::Encapsulate(const Vector3& point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

bool Bounds::Contains(const Vector3& point) const {
  const Vector3 lo = min(), hi = max();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
         point.z <= hi.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  float enter = 0, exit = 0;
  if (!geometry::RayBoxSlabs(ray.origin, ray.direction, min(), max(), enter, exit)) return false;
  distance = enter;
  return true;
}

Bounds Bounds::Transformed(const Matrix4& matrix) const {
  // The transformed box's half extents are |M3| * extents (Arvo's method).
  const Vector3 c = Vector3(matrix * Vector4(center_, 1.0f));
  // A column at a time, so that the rows go in vector lanes; the same sums as row by row.
  const Vector3 e = glm::abs(Vector3(matrix[0])) * extents_.x + glm::abs(Vector3(matrix[1])) * extents_.y +
                    glm::abs(Vector3(matrix[2])) * extents_.z;
  return Bounds(c, e * 2.0f);
}

namespace geometry {

bool RayBoxSlabs(const Vector3& origin, const Vector3& direction, const Vector3& boxMin, const Vector3& boxMax,
                 float& enter, float& exit) {
  float lo = -std::numeric_limits<float>::infinity();
  float hi = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0f) {
      if (origin[axis] < boxMin[axis] || origin[axis] > boxMax[axis]) return false;
      continue;
    }
    const float inv = 1.0f / direction[axis];
    float t0 = (boxMin[axis] - origin[axis]) * inv;
    float t1 = (boxMax[axis] - origin[axis]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  if (hi < 0) return false;
  enter = lo;
  exit = hi;
  return true;
}

}  // namespace geometry
}  // namespace vorn
