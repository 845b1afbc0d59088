#include <gtest/gtest.h>

#include "vorn/physics/bounds.hpp"
#include "vorn/physics/plane.hpp"

namespace vorn {
namespace {

TEST(Plane, RaycastGivesDistanceOnlyInFront) {
  const Plane plane(Vector3(0, 0, -1), Vector3(0, 0, 4));  // facing the origin, 4 ahead
  float enter = 0;
  EXPECT_TRUE(plane.Raycast(Ray(Vector3(1, 2, 0), {0, 0, 1}), enter));
  EXPECT_FLOAT_EQ(enter, 4);
  // Slanted: 4 / cos(45 degrees).
  EXPECT_TRUE(plane.Raycast(Ray(Vector3(0), {1, 0, 1}), enter));
  EXPECT_NEAR(enter, 4 * std::sqrt(2.0f), 1e-5f);
  // Behind: false with a negative distance; parallel: false with 0.
  EXPECT_FALSE(plane.Raycast(Ray(Vector3(0), {0, 0, -1}), enter));
  EXPECT_FLOAT_EQ(enter, -4);
  EXPECT_FALSE(plane.Raycast(Ray(Vector3(0), {1, 0, 0}), enter));
  EXPECT_FLOAT_EQ(enter, 0);
  EXPECT_FLOAT_EQ(plane.GetDistanceToPoint(Vector3(0)), 4);
}

TEST(Bounds, EncapsulateContainsAndIntersect) {
  Bounds box(Vector3(1, 0, 0), Vector3(0));
  box.Encapsulate(Vector3(3, 2, -1));
  box.Encapsulate(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)));
  EXPECT_EQ(box.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(box.max(), Vector3(3, 2, 1));
  EXPECT_EQ(box.size(), Vector3(4, 3, 2));
  EXPECT_TRUE(box.Contains(Vector3(3, 2, 1)));
  EXPECT_FALSE(box.Contains(Vector3(3.01f, 0, 0)));

  float distance = 0;
  EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0, 0, -5), {0, 0, 1}), distance));
  EXPECT_FLOAT_EQ(distance, 4);
  EXPECT_TRUE(box.IntersectRay(Ray(Vector3(0), {0, 0, 1}), distance));  // starts inside
  EXPECT_FLOAT_EQ(distance, -1);
  EXPECT_FALSE(box.IntersectRay(Ray(Vector3(0, 0, -5), {0, 0, -1})));
  EXPECT_FALSE(box.IntersectRay(Ray(Vector3(0, 5, -5), {0, 0, 1})));
}

TEST(Bounds, TransformedBoxEnclosesRotatedCorners) {
  const Bounds unit(Vector3(0), Vector3(2, 1, 1));
  const Matrix4 m = glm::translate(Matrix4(1), Vector3(0, 0, 5)) * glm::mat4_cast(math::Euler(0, 90, 0));
  const Bounds turned = unit.Transformed(m);
  EXPECT_NEAR(turned.center().z, 5, 1e-5f);
  EXPECT_NEAR(turned.size().x, 1, 1e-5f);
  EXPECT_NEAR(turned.size().z, 2, 1e-5f);
}

}  // namespace
}  // namespace vorn
