#include <gtest/gtest.h>

#include <functional>

#include "vorn/core/engine.hpp"
#include "vorn/physics/box_collider.hpp"
#include "vorn/physics/mesh_collider.hpp"
#include "vorn/physics/sphere_collider.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"

namespace vorn {
namespace {

class PrimitivesTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.NewScene("shapes");
};

TEST_F(PrimitivesTest, EachShapeHasItsMeshRendererAndCollider) {
  Node& quad = CreatePrimitive(scene, PrimitiveType::Quad, "Screen");
  Node& sphere = CreatePrimitive(scene, PrimitiveType::Sphere, "Ball");
  Node& cube = CreatePrimitive(scene, PrimitiveType::Cube, "Box");
  EXPECT_EQ(quad.name(), "Screen");
  EXPECT_NE(quad.GetComponent<MeshCollider>(), nullptr);
  EXPECT_FLOAT_EQ(sphere.GetComponent<SphereCollider>()->radius(), 0.5f);
  EXPECT_EQ(cube.GetComponent<BoxCollider>()->size(), Vector3(1));
  EXPECT_EQ(sphere.GetComponent<MeshFilter>()->mesh()->name(), "Sphere");
  for (Node* n : {&quad, &sphere, &cube}) {
    ASSERT_NE(n->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(n->GetComponent<MeshRenderer>()->sharedMaterial(), &Primitives::Of(engine).defaultMaterial());
  }
  EXPECT_EQ(quad.GetComponent<MeshFilter>()->mesh()->bounds().size(), Vector3(1, 1, 0));
  EXPECT_NEAR(sphere.GetComponent<MeshFilter>()->mesh()->bounds().size().y, 1, 1e-5f);
  EXPECT_EQ(cube.GetComponent<MeshFilter>()->mesh()->bounds().size(), Vector3(1));
}

// Culling depends on it: every triangle is clockwise seen from outside.
TEST_F(PrimitivesTest, TrianglesFaceOutwards) {
  for (PrimitiveType type : {PrimitiveType::Sphere, PrimitiveType::Cube}) {
    const Mesh& mesh = Primitives::Of(engine).mesh(type);
    const auto v = mesh.vertices();
    const auto t = mesh.triangles();
    ASSERT_FALSE(t.empty());
    for (size_t i = 0; i < t.size(); i += 3) {
      const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      EXPECT_GT(math::Dot(math::Cross(b - a, c - a), (a + b + c) / 3.0f), 0) << mesh.name() << " triangle " << i / 3;
    }
  }
  const Mesh& quad = Primitives::Of(engine).mesh(PrimitiveType::Quad);
  const auto v = quad.vertices();
  const auto t = quad.triangles();
  for (size_t i = 0; i < t.size(); i += 3)
    EXPECT_LT(math::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).z, 0);  // faces -z
}

TEST_F(PrimitivesTest, RendererBoundsFollowTheTransform) {
  Node& quad = CreatePrimitive(scene, PrimitiveType::Quad);
  quad.SetPosition({1, 2, 3});
  quad.SetLocalScale({4, 2, 1});
  quad.SetEulerAngles({0, 90, 0});
  const Bounds b = quad.GetComponent<MeshRenderer>()->bounds();
  EXPECT_NEAR(b.center().x, 1, 1e-5f);
  EXPECT_NEAR(b.size().x, 0, 1e-5f);
  EXPECT_NEAR(b.size().y, 2, 1e-5f);
  EXPECT_NEAR(b.size().z, 4, 1e-5f);

  Node& holder = scene.CreateNode("line");
  holder.SetPosition({0, 0, 10});
  LineRenderer& line = holder.AddComponent<LineRenderer>();
  line.SetUseWorldSpace(false);
  line.SetStartWidth(0.2f);
  line.SetEndWidth(0.1f);
  const Vector3 points[] = {{-1, 0, 0}, {1, 0.5f, 0}};
  line.SetPositions(points);
  const Vector3 low = line.pointBounds().min();
  EXPECT_NEAR(low.x, -1.1f, 1e-6f);
  EXPECT_NEAR(low.y, -0.1f, 1e-6f);
  EXPECT_NEAR(low.z, -0.1f, 1e-6f);
  EXPECT_NEAR(line.bounds().center().z, 10, 1e-5f);
  line.SetUseWorldSpace(true);
  EXPECT_NEAR(line.bounds().center().z, 0, 1e-5f);
}

// The box is kept between changes (hit tests ask for it every frame): each change must show.
TEST_F(PrimitivesTest, ALinesBoxFollowsEachChangeOfItsPointsAndWidths) {
  LineRenderer& line = scene.CreateNode("line").AddComponent<LineRenderer>();
  line.SetStartWidth(0);
  line.SetEndWidth(0);
  const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}};
  line.SetPositions(points);
  ASSERT_NEAR(line.pointBounds().max().x, 1, 1e-6f);
  const Vector3 moved[] = {{5, 0, 0}};
  const struct {
    const char* change;
    std::function<void()> apply;
    Vector3 max;
  } changes[] = {
      {"SetPosition", [&] { line.SetPosition(1, {2, 0, 0}); }, {2, 0, 0}},
      {"SetStartWidth", [&] { line.SetStartWidth(0.4f); }, {2.2f, 0.2f, 0.2f}},
      {"SetEndWidth", [&] { line.SetEndWidth(1); }, {2.5f, 0.5f, 0.5f}},
      {"SetWidthMultiplier", [&] { line.SetWidthMultiplier(2); }, {3, 1, 1}},
      {"SetPositionCount", [&] { line.SetPositionCount(1); }, {1, 1, 1}},
      {"SetPositions", [&] { line.SetPositions(moved); }, {6, 1, 1}},
  };
  for (const auto& [change, apply, max] : changes) {
    apply();
    const Vector3 got = line.pointBounds().max();
    EXPECT_NEAR(got.x, max.x, 1e-5f) << change;
    EXPECT_NEAR(got.y, max.y, 1e-5f) << change;
    EXPECT_NEAR(got.z, max.z, 1e-5f) << change;
  }
}

TEST_F(PrimitivesTest, MainCameraIsTheFirstEnabledTaggedOneOnAnActiveNode) {
  Node& untagged = scene.CreateNode("Untagged");
  untagged.AddComponent<Camera>();
  Node& hidden = scene.CreateNode("Hidden");
  hidden.SetTag("MainCamera");
  hidden.AddComponent<Camera>();
  hidden.SetActive(false);
  Node& off = scene.CreateNode("Off");
  off.SetTag("MainCamera");
  off.AddComponent<Camera>().SetEnabled(false);
  EXPECT_EQ(Camera::main(scene), nullptr);
  Node& head = scene.CreateNode("Head", &scene.CreateNode("Rig"));
  head.SetTag("MainCamera");
  Camera& camera = head.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(scene), &camera);
}

}  // namespace
}  // namespace vorn
