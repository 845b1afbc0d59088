#include "vorn/core/math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

Color Lerp(const Color& a, const Color& b, float t) {
  t = math::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = Normalized(axis);
  if (n == Vector3(0)) return Identity();
  const float half = degrees * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {std::cos(half), n.x * s, n.y * s, n.z * s};
}

Quaternion Euler(float x, float y, float z) {
  return AngleAxis(y, Up()) * AngleAxis(x, Right()) * AngleAxis(z, Forward());
}

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  // -0.00001 wraps to 359.99999 in float, which rounds back to 360.
  return d >= 360.0f ? 0.0f : d;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& qIn) {
  // Decompose R = Ry * Rx * Rz. Row 1, column 2 of R is -sin(x).
  const Quaternion q = Normalize(qIn);
  const Matrix4 m = glm::mat4_cast(q);  // column-major: m[col][row]
  const float sinX = -m[2][1];
  float x, y, z;
  if (std::abs(sinX) > 0.9999995f) {
    // Gimbal lock: fold z into y.
    x = std::copysign(90.0f, sinX);
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]) * kRad2Deg;
  } else {
    x = std::asin(std::clamp(sinX, -1.0f, 1.0f)) * kRad2Deg;
    y = std::atan2(m[2][0], m[2][2]) * kRad2Deg;
    z = std::atan2(m[0][1], m[1][1]) * kRad2Deg;
  }
  return {Wrap360(x), Wrap360(y), Wrap360(z)};
}

Quaternion LookRotation(const Vector3& forwardIn, const Vector3& upIn) {
  const Vector3 f = Normalized(forwardIn);
  if (f == Vector3(0)) return Identity();
  Vector3 r = Cross(upIn, f);
  if (Magnitude(r) < 1e-6f) {
    // Up parallel to forward: pick any perpendicular right vector.
    r = Cross(std::abs(f.y) < 0.999f ? Up() : Forward(), f);
  }
  r = Normalized(r);
  const Vector3 u = Cross(f, r);
  glm::mat3 m(r, u, f);  // columns
  return Normalize(glm::quat_cast(m));
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

Quaternion Normalize(const Quaternion& q) {
  const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (len < std::numeric_limits<float>::min()) return Identity();
  return {q.w / len, q.x / len, q.y / len, q.z / len};
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::slerp(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  const float d = std::min(std::abs(glm::dot(Normalize(a), Normalize(b))), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Vector3 Normalized(const Vector3& v) {
  const float m = Magnitude(v);
  return m > 1e-5f ? v / m : Vector3(0);
}
float Magnitude(const Vector3& v) { return std::sqrt(glm::dot(v, v)); }
float Angle(const Vector3& from, const Vector3& to) {
  const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  return std::acos(std::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}
Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }

}  // namespace math
}  // namespace vorn
