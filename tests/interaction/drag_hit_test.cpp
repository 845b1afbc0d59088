// What a controller ray hits: panels are hit by what they draw (mesh boxes, the built-in sphere,
// line boxes, text planes), never by colliders.
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "interaction/pico_vr_drag.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {
namespace {

using vorn::Node;
using vorn::PrimitiveType;
using vorn::Ray;
using vorn::Vector3;

class DragHitTest : public ::testing::Test {
 public:
  DragHitTest() { engine.console().AddSink(&log); }  // no host: layout reads only warn

  Node& Primitive(PrimitiveType type, const Vector3& position, Node* parent = nullptr) {
    Node& node = vorn::CreatePrimitive(scene, type, "Shape");
    // Colliders play no part: without one the panel is hit all the same.
    engine.DestroyImmediate(*node.GetComponent<vorn::Collider>());
    if (parent) node.SetParent(parent, false);
    node.SetLocalPosition(position);
    return node;
  }
  Node& Line(const Vector3& a, const Vector3& b, float width, bool world, const Vector3& at = Vector3(0)) {
    Node& node = scene.CreateNode("Line");
    node.SetLocalPosition(at);
    auto& line = node.AddComponent<vorn::LineRenderer>();
    line.SetUseWorldSpace(world);
    const Vector3 points[] = {a, b};
    line.SetPositions(points);
    line.SetStartWidth(width / 2);
    line.SetEndWidth(width);
    return node;
  }
  // "EXIT", about 0.19 m wide and 0.06 m tall, centred on its node.
  Node& Text(const Vector3& position, float yaw = 0) {
    Node& node = scene.CreateNode("Exit");
    node.SetLocalPosition(position);
    node.SetLocalEulerAngles({0, yaw, 0});
    auto& text = node.AddComponent<vorn::TextMesh>();
    text.SetText("EXIT");
    text.SetFontSize(96);
    text.SetCharacterSize(0.018f);
    text.SetAnchor(vorn::TextAnchor::MiddleCenter);
    return node;
  }
  Node& Group(const Vector3& position) {
    Node& node = scene.CreateNode("Group");
    node.SetLocalPosition(position);
    return node;
  }
  // Runs one frame, which lays out the texts.
  void Frame() {
    engine.Step();
    clock.Advance(1.0 / 75);
  }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::CapturingSink log;
  vorn::Scene& scene = engine.NewScene("hits");
  PicoVrDrag& drag = scene.CreateNode("Drag").AddComponent<PicoVrDrag>();
};

struct HitCase {
  std::string name;
  std::function<Node&(DragHitTest&)> build;  // the panel's root
  Vector3 origin{0};
  std::optional<float> distance;  // absent: a miss
  Vector3 direction{0, 0, 1};
};

class HitTable : public DragHitTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTable, MeetsWhatThePanelDraws) {
  const HitCase& c = GetParam();
  drag.Register(&c.build(*this));
  Frame();
  float distance = -1;
  const bool hit = PicoVrDrag::Hit(*drag.Targets().back(), Ray(c.origin, c.direction), distance);
  ASSERT_EQ(hit, c.distance.has_value()) << distance;
  if (hit) {
    EXPECT_NEAR(distance, *c.distance, 1e-4f);
  }
  // Picking tests the panel's box first: it must not turn a hit away, even one at a rounding error.
  float picked = -1;
  const bool inReach = hit && distance < PicoVrDrag::kMaxDistance;
  EXPECT_EQ(drag.Pick(Ray(c.origin, c.direction), picked), inReach ? drag.Targets().back().get() : nullptr);
  EXPECT_FLOAT_EQ(picked, inReach ? distance : PicoVrDrag::kMaxDistance);
}

using T = DragHitTest;

INSTANTIATE_TEST_SUITE_P(
    Shapes, HitTable,
    ::testing::Values(
        HitCase{"CubeFrontFace", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Cube, {0, 0, 2}); }, {}, 1.5f},
        HitCase{"CubeStretchedByItsParent",
                [](T& t) -> Node& {
                  Node& group = t.Group({0, 0, 4});
                  group.SetLocalScale({1, 1, 4});
                  t.Primitive(PrimitiveType::Cube, {0, 0, 0}, &group);
                  return group;
                },
                {}, 2.0f},
        HitCase{"CubeTurnedAQuarter",
                [](T& t) -> Node& {
                  Node& cube = t.Primitive(PrimitiveType::Cube, {0, 0, 3});
                  cube.SetLocalScale({2, 1, 0.2f});
                  cube.SetLocalEulerAngles({0, 90, 0});  // now 0.2 wide and 2 deep
                  return cube;
                },
                {0.15f, 0, 0}, std::nullopt},
        HitCase{"QuadFromBehindToo",
                [](T& t) -> Node& {
                  Node& quad = t.Primitive(PrimitiveType::Quad, {0, 0, 3});
                  quad.SetLocalEulerAngles({0, 180, 0});
                  return quad;
                },
                {}, 3.0f},
        HitCase{"QuadBesideTheRay", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Quad, {0.6f, 0, 3}); }, {},
                std::nullopt},
        HitCase{"SphereSurface", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Sphere, {0, 0, 2}); }, {},
                1.5f},
        // Inside the sphere's box, outside the sphere: the built-in sphere is tested as a sphere.
        HitCase{"SphereBoxCorner", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Sphere, {0.4f, 0.4f, 2}); },
                {}, std::nullopt},
        HitCase{"SphereScaled",
                [](T& t) -> Node& {
                  Node& sphere = t.Primitive(PrimitiveType::Sphere, {0, 0, 3});
                  sphere.SetLocalScale(Vector3(2));
                  return sphere;
                },
                {}, 2.0f},
        HitCase{"SphereAroundTheOrigin", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Sphere, {0, 0, 0.1f}); },
                {}, std::nullopt},
        HitCase{"CubeAroundTheOrigin", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Cube, {0, 0, 0.2f}); }, {},
                std::nullopt},
        HitCase{"QuadNearerThanTheMinimum",
                [](T& t) -> Node& { return t.Primitive(PrimitiveType::Quad, {0, 0, 0.04f}); }, {}, std::nullopt},
        HitCase{"QuadJustBeyondTheMinimum",
                [](T& t) -> Node& { return t.Primitive(PrimitiveType::Quad, {0, 0, 0.06f}); }, {}, 0.06f},
        // Box around the points, grown by the wider end (half on each side): z from 1.95 to 2.05.
        HitCase{"LineInWorldSpace",
                [](T& t) -> Node& { return t.Line({-0.5f, 0, 2}, {0.5f, 0, 2}, 0.1f, true, {7, 7, 7}); }, {}, 1.95f},
        HitCase{"LineInWorldSpaceGrownByItsWidth",
                [](T& t) -> Node& { return t.Line({-0.5f, 0, 2}, {0.5f, 0, 2}, 0.1f, true); }, {0, 0.045f, 0}, 1.95f},
        HitCase{"LineAboveTheRay", [](T& t) -> Node& { return t.Line({-0.5f, 0, 2}, {0.5f, 0, 2}, 0.1f, true); },
                {0, 0.06f, 0}, std::nullopt},
        HitCase{"LineInLocalSpace",
                [](T& t) -> Node& { return t.Line({-0.5f, 0, 0}, {0.5f, 0, 0}, 0.1f, false, {0, 0, 5}); }, {}, 4.95f},
        HitCase{"TextOnItsPlane", [](T& t) -> Node& { return t.Text({0, 0, 2}); }, {0.08f, 0.02f, 0}, 2.0f},
        HitCase{"TextSeenFromBehind", [](T& t) -> Node& { return t.Text({0, 0, 2}, 180); }, {-0.08f, 0, 0}, 2.0f},
        HitCase{"TextBesideTheRay", [](T& t) -> Node& { return t.Text({0, 0, 2}); }, {0.15f, 0, 0}, std::nullopt},
        HitCase{"TextBehindTheOrigin", [](T& t) -> Node& { return t.Text({0, 0, -2}); }, {}, std::nullopt},
        HitCase{"TextNearerThanTheMinimum", [](T& t) -> Node& { return t.Text({0, 0, 0.03f}); }, {}, std::nullopt},
        // The meeting point computed for this ray lies a rounding error behind the flat text.
        HitCase{"TextMetAtARoundingError", [](T& t) -> Node& { return t.Text({0, 0, 0.998818815f}); },
                {0.0358119011f, 0.2506212f, 0}, 1.033603f,
                Vector3(-0.0010207952f, -0.0127024669f, 0.998818815f) - Vector3(0.0358119011f, 0.2506212f, 0)},
        HitCase{"TextAlongTheRay", [](T& t) -> Node& { return t.Text({0, 0, 2}, 90); }, {}, std::nullopt},
        HitCase{"NearestPartOfAGroup",
                [](T& t) -> Node& {
                  Node& group = t.Group({0, 0, 0});
                  t.Primitive(PrimitiveType::Quad, {0, 0, 4}, &group);
                  t.Primitive(PrimitiveType::Cube, {0, 0, 2.5f}, &group);
                  t.Primitive(PrimitiveType::Quad, {0, 0, 3}, &group);
                  return group;
                },
                {}, 2.0f},
        HitCase{"BeyondPickingStillAHit",
                [](T& t) -> Node& { return t.Primitive(PrimitiveType::Quad, {0, 0, 20}); }, {}, 20.0f},
        HitCase{"SlantedRay", [](T& t) -> Node& { return t.Primitive(PrimitiveType::Quad, {3, 0, 3}); }, {}, 4.2426f,
                Vector3(1, 0, 1)}),
    [](const auto& info) { return info.param.name; });

// Which of a panel's renderers take part: those that were under it at registration and are
// there, enabled and active now.
TEST_F(DragHitTest, OnlyLiveRegisteredRenderersAreHit) {
  Node& group = Group({0, 0, 0});
  Node& near = Primitive(PrimitiveType::Quad, {0, 0, 2}, &group);
  Node& far = Primitive(PrimitiveType::Quad, {0, 0, 3}, &group);
  near.SetActive(false);  // inactive ones are registered too
  drag.Register(&group);
  Primitive(PrimitiveType::Quad, {0, 0, 1}, &group);  // added later: not part of the panel
  const PicoVrDrag::Target& target = *drag.Targets().back();
  const Ray ray({0, 0, 0}, {0, 0, 1});
  float distance = 0;

  ASSERT_TRUE(PicoVrDrag::Hit(target, ray, distance));
  EXPECT_FLOAT_EQ(distance, 3);
  near.SetActive(true);
  ASSERT_TRUE(PicoVrDrag::Hit(target, ray, distance));
  EXPECT_FLOAT_EQ(distance, 2);
  near.GetComponent<vorn::MeshRenderer>()->SetEnabled(false);
  ASSERT_TRUE(PicoVrDrag::Hit(target, ray, distance));
  EXPECT_FLOAT_EQ(distance, 3);
  engine.DestroyImmediate(far);
  EXPECT_FALSE(PicoVrDrag::Hit(target, ray, distance));
  near.GetComponent<vorn::MeshRenderer>()->SetEnabled(true);
  group.SetActive(false);
  EXPECT_FALSE(PicoVrDrag::Hit(target, ray, distance));
}

TEST_F(DragHitTest, PickTakesTheNearestWithinFifteenMetresAndTheFirstOnATie) {
  Node& far = Primitive(PrimitiveType::Quad, {0, 0, 5});
  Node& near = Primitive(PrimitiveType::Quad, {0, 0, 3});
  Node& twin = Primitive(PrimitiveType::Quad, {0, 0, 3});
  Node& beyond = Primitive(PrimitiveType::Quad, {1, 0, 15.5f});
  for (Node* panel : {&far, &near, &twin, &beyond}) drag.Register(panel);
  const auto& targets = drag.Targets();
  float distance = 0;

  EXPECT_EQ(drag.Pick(Ray({0, 0, 0}, {0, 0, 1}), distance), targets[1].get());
  EXPECT_FLOAT_EQ(distance, 3);
  EXPECT_EQ(drag.Pick(Ray({1, 0, 0}, {0, 0, 1}), distance), nullptr);
  EXPECT_FLOAT_EQ(distance, PicoVrDrag::kMaxDistance);
  near.SetActive(false);
  EXPECT_EQ(drag.Pick(Ray({0, 0, 0}, {0, 0, 1}), distance), targets[2].get());
  twin.SetActive(false);
  EXPECT_EQ(drag.Pick(Ray({0, 0, 0}, {0, 0, 1}), distance), targets[0].get());
  EXPECT_FLOAT_EQ(distance, 5);
}

TEST(ControllerRay, LeavesFromTheStartChildTiltedDownwards) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  Node& model = engine.NewScene("ray").CreateNode("Controller0");
  model.SetPosition({1, 1, 0});
  model.SetEulerAngles({0, 90, 0});  // pointing along +x
  Ray ray = PicoVrDrag::ControllerRay(model);
  EXPECT_EQ(ray.origin, Vector3(1, 1, 0));
  EXPECT_NEAR(ray.direction.x, 0.9701425f, 1e-6f);
  EXPECT_NEAR(ray.direction.y, -0.2425356f, 1e-6f);  // about 14 degrees down
  EXPECT_NEAR(ray.direction.z, 0, 1e-6f);

  engine.scene().CreateNode("start", &model).SetLocalPosition({0, 0, 0.06f});
  ray = PicoVrDrag::ControllerRay(model);
  EXPECT_NEAR(ray.origin.x, 1.06f, 1e-6f);
}

}  // namespace
}  // namespace vantrel::pico
