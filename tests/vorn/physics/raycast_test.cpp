#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vorn/core/engine.hpp"
#include "vorn/physics/box_collider.hpp"
#include "vorn/physics/mesh_collider.hpp"
#include "vorn/physics/physics.hpp"
#include "vorn/physics/sphere_collider.hpp"
#include "vorn/render/primitives.hpp"

namespace vorn {
namespace {

enum class Shape { Box, Sphere, Quad };

struct RayCase {
  std::string name;
  Shape shape;
  Vector3 nodePosition;
  Vector3 nodeEuler;
  Vector3 nodeScale;
  Vector3 parentEuler;  // the collider sits under a parent with this rotation ...
  Vector3 parentScale;  // ... and this scale
  Vector3 origin;
  Vector3 direction;
  float maxDistance;
  bool hits;
  float distance;  // expected when it hits
  Vector3 normal;  // expected when it hits
};

void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class ColliderRaycast : public ::testing::TestWithParam<RayCase> {
 protected:
  Engine engine;
  Scene& scene = engine.NewScene("rays");
};

TEST_P(ColliderRaycast, MeetsTheTransformedShape) {
  const RayCase& c = GetParam();
  Node& parent = scene.CreateNode("parent");
  parent.SetLocalEulerAngles(c.parentEuler);
  parent.SetLocalScale(c.parentScale);
  Node& node = c.shape == Shape::Quad ? CreatePrimitive(scene, PrimitiveType::Quad, "quad") : scene.CreateNode("shape");
  node.SetParent(&parent, false);
  node.SetLocalPosition(c.nodePosition);
  node.SetLocalEulerAngles(c.nodeEuler);
  node.SetLocalScale(c.nodeScale);
  const Collider* collider = nullptr;
  if (c.shape == Shape::Box) collider = &node.AddComponent<BoxCollider>();
  if (c.shape == Shape::Sphere) collider = &node.AddComponent<SphereCollider>();
  if (c.shape == Shape::Quad) collider = node.GetComponent<MeshCollider>();
  ASSERT_NE(collider, nullptr);

  RaycastHit hit;
  const bool hits = collider->Raycast(Ray(c.origin, c.direction), hit, c.maxDistance);
  ASSERT_EQ(hits, c.hits);
  if (!hits) return;
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  const Vector3 expectedPoint = c.origin + math::Normalized(c.direction) * c.distance;
  EXPECT_NEAR(hit.point.x, expectedPoint.x, 1e-4f);
  EXPECT_NEAR(hit.point.y, expectedPoint.y, 1e-4f);
  EXPECT_NEAR(hit.point.z, expectedPoint.z, 1e-4f);
  EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
  EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
  EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-4f);
  EXPECT_EQ(hit.collider.get(), collider);
}

const Vector3 kZero(0), kOne(1), kForward(0, 0, 1), kBack(0, 0, -1);
constexpr float kFar = 100;

INSTANTIATE_TEST_SUITE_P(
    Shapes, ColliderRaycast,
    ::testing::Values(
        RayCase{"box_hit", Shape::Box, {0, 0, 5}, kZero, kOne, kZero, kOne, kZero, kForward, kFar, true, 4.5f, kBack},
        RayCase{"box_miss_beside", Shape::Box, {0, 0, 5}, kZero, kOne, kZero, kOne, {0.6f, 0, 0}, kForward, kFar, false, 0, kZero},
        RayCase{"box_behind_origin", Shape::Box, {0, 0, -5}, kZero, kOne, kZero, kOne, kZero, kForward, kFar, false, 0, kZero},
        RayCase{"box_exactly_at_max", Shape::Box, {0, 0, 5}, kZero, kOne, kZero, kOne, kZero, kForward, 4.5f, true, 4.5f, kBack},
        RayCase{"box_just_beyond_max", Shape::Box, {0, 0, 5}, kZero, kOne, kZero, kOne, kZero, kForward, 4.49f, false, 0, kZero},
        RayCase{"box_origin_inside", Shape::Box, kZero, kZero, kOne, kZero, kOne, kZero, kForward, kFar, false, 0, kZero},
        // Turned 45 degrees about y, the box shows an edge to the ray; 0.2 right of it the ray
        // meets the right front face at 5 - sqrt(0.5) + 0.2.
        RayCase{"box_rotated", Shape::Box, {0, 0, 5}, {0, 45, 0}, kOne, kZero, kOne, {0.2f, 0, 0}, kForward, kFar, true,
                5.2f - std::sqrt(0.5f), {std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
        // Scaled 4 along x: a ray 1.5 to the side still hits (half width 2).
        RayCase{"box_scaled", Shape::Box, {0, 0, 5}, kZero, {4, 1, 1}, kZero, kOne, {1.5f, 0, 0}, kForward, kFar, true, 4.5f, kBack},
        // Scaled 3 along its x and turned 90 degrees about y: local x runs along world -z, so
        // the box is 3 deep in z.
        RayCase{"box_rotated_and_scaled", Shape::Box, {0, 0, 5}, {0, 90, 0}, {3, 1, 1}, kZero, kOne, kZero, kForward, kFar,
                true, 3.5f, kBack},
        // Parent scaled (1, 1, 3) then turned 90 degrees about y: the child's local z runs along
        // world x, and its depth there is 3. A ray along +x meets it at 5 - 1.5.
        RayCase{"box_under_rotated_scaled_parent", Shape::Box, {0, 0, 5.0f / 3.0f}, kZero, kOne, {0, 90, 0}, {1, 1, 3},
                kZero, {1, 0, 0}, kFar, true, 3.5f, {-1, 0, 0}},
        RayCase{"sphere_hit", Shape::Sphere, {0, 0, 5}, kZero, kOne, kZero, kOne, kZero, kForward, kFar, true, 4.5f, kBack},
        RayCase{"sphere_grazing_miss", Shape::Sphere, {0, 0, 5}, kZero, kOne, kZero, kOne, {0.51f, 0, 0}, kForward, kFar, false, 0, kZero},
        RayCase{"sphere_scaled_non_uniformly", Shape::Sphere, {0, 0, 5}, kZero, {1, 1, 4}, kZero, kOne, kZero, kForward, kFar, true, 3.0f, kBack},
        RayCase{"sphere_behind_origin", Shape::Sphere, {0, 0, -5}, kZero, kOne, kZero, kOne, kZero, kForward, kFar, false, 0, kZero},
        RayCase{"quad_front", Shape::Quad, {0, 0, 2}, kZero, kOne, kZero, kOne, {0.2f, 0.3f, 0}, kForward, kFar, true, 2, kBack},
        RayCase{"quad_from_behind", Shape::Quad, {0, 0, 2}, kZero, kOne, kZero, kOne, {0, 0, 4}, kBack, kFar, false, 0, kZero},
        RayCase{"quad_outside_its_square", Shape::Quad, {0, 0, 2}, kZero, kOne, kZero, kOne, {0.6f, 0, 0}, kForward, kFar, false, 0, kZero},
        // Turned 90 degrees about y its front faces -x, towards the ray's origin.
        RayCase{"quad_rotated", Shape::Quad, {3, 0, 0}, {0, 90, 0}, {2, 2, 1}, kZero, kOne, {0, 0.9f, 0}, {1, 0, 0}, kFar,
                true, 3, {-1, 0, 0}},
        // Mirrored in x its triangles turn counter-clockwise: the front faces +z, and the ray
        // from -z meets its back.
        RayCase{"quad_mirrored", Shape::Quad, {0, 0, 2}, kZero, {-1, 1, 1}, kZero, kOne, kZero, kForward, kFar, false, 0, kZero}),
    [](const auto& info) { return info.param.name; });

class SceneRaycast : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.NewScene("rays");

  BoxCollider& BoxAt(const char* name, float z) {
    Node& node = scene.CreateNode(name);
    node.SetPosition({0, 0, z});
    return node.AddComponent<BoxCollider>();
  }
};

TEST_F(SceneRaycast, NearestEnabledColliderOnAnActiveNodeWins) {
  BoxCollider& far = BoxAt("far", 9);
  BoxCollider& near = BoxAt("near", 6);
  BoxCollider& disabled = BoxAt("disabled", 3);
  disabled.SetEnabled(false);
  BoxCollider& hidden = BoxAt("hidden", 2);
  hidden.node().SetActive(false);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(scene, Ray(Vector3(0), {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider.get(), &near);
  EXPECT_FLOAT_EQ(hit.distance, 5.5f);
  EXPECT_FALSE(Physics::Raycast(scene, Ray(Vector3(0), {0, 0, 1}), hit, 5.0f));

  const auto all = Physics::RaycastAll(scene, Ray(Vector3(0), {0, 0, 1}));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider.get(), &far);
  EXPECT_EQ(all[1].collider.get(), &near);
}

TEST_F(SceneRaycast, RemovedColliderIsNoLongerHit) {
  Node& quad = CreatePrimitive(scene, PrimitiveType::Quad, "plate");
  quad.SetPosition({0, 0, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(scene, Ray(Vector3(0), {0, 0, 1}), hit));
  Handle<Collider> collider = quad.GetComponent<Collider>();
  engine.Destroy(*collider);  // outside a frame: at once
  EXPECT_FALSE(collider);
  EXPECT_EQ(quad.GetComponent<Collider>(), nullptr);
  EXPECT_FALSE(Physics::Raycast(scene, Ray(Vector3(0), {0, 0, 1}), hit));
}

}  // namespace
}  // namespace vorn
