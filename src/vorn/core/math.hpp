#pragma once
// Engine maths. Coordinates are left-handed, +y up, +z forward; rotations are unit
// quaternions (glm's Hamilton product, so q * v rotates v). Euler angles are degrees,
// applied Z first, then X, then Y (q = Y * X * Z), and read back in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorn {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

Color Lerp(const Color& a, const Color& b, float t);  // t clamped to 0..1

namespace math {

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Vector3 Forward() { return {0, 0, 1}; }
inline Vector3 Up() { return {0, 1, 0}; }
inline Vector3 Right() { return {1, 0, 0}; }
inline Quaternion Identity() { return {1, 0, 0, 0}; }

Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
inline Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
// Each component in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose +z is `forward` and whose +y lies in the plane of `forward` and `up`.
// A zero forward gives the identity; forward parallel to up keeps a valid rotation.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up());
Quaternion Inverse(const Quaternion& q);
Quaternion Normalize(const Quaternion& q);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
float Angle(const Quaternion& a, const Quaternion& b);  // degrees

Vector3 Normalized(const Vector3& v);  // zero stays zero
float Magnitude(const Vector3& v);
float Angle(const Vector3& from, const Vector3& to);  // unsigned degrees, 0 for a zero vector
Vector3 Cross(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);           // t clamped
float LerpUnclamped(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);

}  // namespace math
}  // namespace vorn
