#pragma once
// An axis-aligned box given by its centre and half extents.
#include "vorn/core/math.hpp"
#include "vorn/physics/ray.hpp"

namespace vorn {

class Bounds {
 public:
  Bounds() = default;
  Bounds(const Vector3& center, const Vector3& size) : center_(center), extents_(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& min, const Vector3& max);

  const Vector3& center() const { return center_; }
  const Vector3& extents() const { return extents_; }
  Vector3 size() const { return extents_ * 2.0f; }
  Vector3 min() const { return center_ - extents_; }
  Vector3 max() const { return center_ + extents_; }
  void SetCenter(const Vector3& center) { center_ = center; }
  void SetSize(const Vector3& size) { extents_ = size * 0.5f; }
  void SetMinMax(const Vector3& min, const Vector3& max);

  // Grows the box to take in the point or the other box.
  void Encapsulate(const Vector3& point);
  void Encapsulate(const Bounds& other);
  // Grows the size by `amount` in every axis (half on each side).
  void Expand(float amount) { extents_ += Vector3(amount * 0.5f); }

  // Faces included.
  bool Contains(const Vector3& point) const;
  // True when the ray meets the box at a distance >= 0 along it or starts inside; `distance`
  // is the entry distance, negative when the origin lies inside.
  bool IntersectRay(const Ray& ray, float& distance) const;
  bool IntersectRay(const Ray& ray) const {
    float ignored = 0;
    return IntersectRay(ray, ignored);
  }

  // The box around this one after transforming its eight corners by `matrix`.
  Bounds Transformed(const Matrix4& matrix) const;

  friend bool operator==(const Bounds&, const Bounds&) = default;

 private:
  Vector3 center_{0};
  Vector3 extents_{0};
};

namespace geometry {
// Slab test of a ray (any direction length) against an axis-aligned box: the parameter range
// [enter, exit] along the ray inside the box. False when the line misses it or it lies wholly
// behind the origin.
bool RayBoxSlabs(const Vector3& origin, const Vector3& direction, const Vector3& boxMin, const Vector3& boxMax,
                 float& enter, float& exit);
}  // namespace geometry

}  // namespace vorn
