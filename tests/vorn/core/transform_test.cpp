#include <gtest/gtest.h>

#include <cmath>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {

constexpr float kTol = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

struct EulerCase {
  Vector3 euler;
  Vector3 forward;  // where +z ends up
  Vector3 up;       // where +y ends up
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

// Left-handed, y up: yaw 90 turns +z to +x; pitch 90 turns +z to -y; roll 90 turns +y to -x.
INSTANTIATE_TEST_SUITE_P(
    Axes, EulerTest,
    ::testing::Values(EulerCase{{0, 90, 0}, {1, 0, 0}, {0, 1, 0}}, EulerCase{{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                      EulerCase{{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},
                      // Z, then X, then Y: roll 90 then yaw 90 leaves up at -z... worked by hand:
                      // Rz(90) up=(-1,0,0); Rx(0); Ry(90) maps (-1,0,0) to (0,0,1).
                      EulerCase{{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},
                      // Rx(90) then Ry(90): forward (0,-1,0) stays; up (0,0,1) -> (1,0,0).
                      EulerCase{{90, 90, 0}, {0, -1, 0}, {1, 0, 0}}));

TEST_P(EulerTest, RotatesAxesAndReadsBackInRange) {
  const auto& c = GetParam();
  const Quaternion q = math::Euler(c.euler);
  ExpectNear(q * math::Forward(), c.forward);
  ExpectNear(q * math::Up(), c.up);
  const Vector3 back = math::EulerAngles(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f);
    EXPECT_LT(back[i], 360.0f);
  }
  // Same rotation, whatever angles it reads back as.
  EXPECT_NEAR(math::Angle(math::Euler(back), q), 0.0f, 0.05f);
}

TEST(EulerAngles, NegativeAnglesWrapInto0To360) {
  ExpectNear(math::EulerAngles(math::Euler(-30, -45, -10)), {330, 315, 350}, 1e-3f);
  ExpectNear(math::EulerAngles(math::Identity()), {0, 0, 0});
}

TEST(LookRotation, PointsForwardAndKeepsUpInPlane) {
  const Quaternion q = math::LookRotation({1, 0, 1}, math::Up());
  ExpectNear(q * math::Forward(), math::Normalized(Vector3{1, 0, 1}));
  ExpectNear(q * math::Up(), {0, 1, 0});
  ExpectNear(math::EulerAngles(q), {0, 45, 0}, 1e-3f);
  // Looking straight down with the default up still yields a valid, normalised rotation.
  const Quaternion down = math::LookRotation({0, -1, 0});
  ExpectNear(down * math::Forward(), {0, -1, 0});
  EXPECT_NEAR(glm::length(glm::vec4(down.x, down.y, down.z, down.w)), 1.0f, kTol);
  // Zero forward: identity.
  EXPECT_NEAR(math::Angle(math::LookRotation({0, 0, 0}), math::Identity()), 0.0f, kTol);
}

class NodeTransformTest : public ::testing::Test {
 protected:
  Engine engine;
  Scene& scene = engine.NewScene("t");
};

TEST_F(NodeTransformTest, ChildWorldPoseAndInverseTransforms) {
  Node& parent = scene.CreateNode("parent");
  parent.SetLocalPosition({1, 2, 3});
  parent.SetLocalEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  Node& child = scene.CreateNode("child", &parent);
  child.SetLocalPosition({0, 0, 1});
  // Parent's +z is world +x, scaled by 2.
  ExpectNear(child.position(), {3, 2, 3});
  ExpectNear(child.forward(), {1, 0, 0});
  ExpectNear(parent.InverseTransformPoint({3, 2, 3}), {0, 0, 1});
  ExpectNear(parent.TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(parent.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  ExpectNear(parent.TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectNear(parent.InverseTransformVector({2, 0, 0}), {0, 0, 1});

  child.SetPosition({1, 2, 5});  // world -> local through the parent
  ExpectNear(child.localPosition(), {-1, 0, 0});
  child.SetRotation(math::Identity());
  ExpectNear(child.localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(NodeTransformTest, LossyScaleUnderRotatedParent) {
  Node& parent = scene.CreateNode("parent");
  parent.SetLocalScale({1, 2, 3});
  parent.SetLocalEulerAngles({0, 90, 0});
  Node& child = scene.CreateNode("child", &parent);
  child.SetLocalScale({4, 5, 6});
  // Axis-aligned composition: the scales multiply per axis.
  ExpectNear(child.lossyScale(), {4, 10, 18});
  // A child turned 90 degrees about y inside a non-uniformly scaled parent swaps x and z.
  child.SetLocalEulerAngles({0, 90, 0});
  ExpectNear(child.lossyScale(), {4 * 3, 5 * 2, 6 * 1});
}

TEST_F(NodeTransformTest, ReparentingKeepsWorldPoseWhenAsked) {
  Node& a = scene.CreateNode("a");
  a.SetLocalPosition({5, 0, 0});
  a.SetLocalEulerAngles({0, 180, 0});
  Node& b = scene.CreateNode("b");
  b.SetLocalPosition({1, 1, 1});
  b.SetParent(&a, true);
  ExpectNear(b.position(), {1, 1, 1});
  ExpectNear(b.localPosition(), {4, 1, -1});
  Node& c = scene.CreateNode("c");
  c.SetLocalPosition({1, 1, 1});
  c.SetParent(&a, false);
  ExpectNear(c.position(), {4, 1, -1});
  // A node cannot become its own ancestor's parent.
  a.SetParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(NodeTransformTest, LookupsSeeActiveNodesByNameAndAllByType) {
  struct Marker : Component {};
  Node& root = scene.CreateNode("root");
  Node& hidden = scene.CreateNode("hidden", &root);
  Node& deep = scene.CreateNode("deep", &hidden);
  scene.CreateNode("twin", &root).AddComponent<Marker>();
  Marker& deepMarker = deep.AddComponent<Marker>();
  scene.CreateNode("twin");
  hidden.SetActive(false);
  EXPECT_EQ(scene.Find("deep"), nullptr);
  EXPECT_EQ(scene.Find("twin")->parent(), &root);  // depth first, first root first
  EXPECT_EQ(scene.FindObjectsOfType<Marker>().size(), 1u);
  const auto all = scene.FindObjectsOfType<Marker>(true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], &deepMarker);  // child order: hidden before twin
  EXPECT_TRUE(deep.IsChildOf(root));
  EXPECT_FALSE(deep.activeInHierarchy());
  EXPECT_TRUE(deep.activeSelf());
}

}  // namespace
}  // namespace vorn
