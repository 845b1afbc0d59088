#pragma once
// One session of dragging: the desktop host on a data directory, the simulated headset fed
// from `input` frame by frame, a camera rig, the SDK's controllers and a drag controller
// initialised with the head, as the movie training sets it up.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../support/test_input.hpp"
#include "host_fixture.hpp"
#include "interaction/layout_text.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"
#include "xr/camera_rig.hpp"
#include "xr/controllers.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::pico::testing {

using vorn::Node;
using vorn::Vector3;

using vantrel::testing::TestInput;

inline constexpr double kFrameSeconds = 1.0 / 75;

class DragSession {
 public:
  // The person faces `headYaw` degrees from the room's forward direction when the session starts.
  explicit DragSession(const std::filesystem::path& dataDirectory, float headYaw = 0) : hosted(dataDirectory) {
    input.head.position = {0, 1.6f, 0};
    input.head.rotation = vorn::math::Euler(0, headYaw, 0);
    headsetService = engine.services().Provide<xr::Headset>(*headset);
    vorn::Scene& scene = engine.NewScene("drag");
    Node& rig = scene.CreateNode("Rig");
    head = &scene.CreateNode("Head", &rig);
    rig.AddComponent<xr::CameraRig>();
    controllers = &scene.CreateNode("Controllers").AddComponent<xr::Controllers>();
    Frame();  // the head takes its first pose
    drag = &scene.CreateNode("PicoTraining").AddComponent<PicoVrDrag>();
    drag->Initialize(vorn::Shader::Find(engine, vorn::BuiltinShaders::UnlitColor), head);
  }
  ~DragSession() { engine.NewScene("closed"); }

  // A 1 x 1 quad without collider (panels are hit by what they draw).
  Node& Panel(const std::string& name, const Vector3& localPosition, Node* parent = nullptr) {
    Node& panel = vorn::CreatePrimitive(engine.scene(), vorn::PrimitiveType::Quad, name);
    engine.DestroyImmediate(*panel.GetComponent<vorn::Collider>());
    if (parent) panel.SetParent(parent, false);
    panel.SetLocalPosition(localPosition);
    return panel;
  }

  // Poses controller `hand` so that its ray leaves from `origin` towards `target`.
  void Aim(int hand, const Vector3& origin, const Vector3& target) {
    const Vector3 tilted(0, -0.25f, 1);  // the ray in the model's own axes
    const vorn::Quaternion rotation =
        vorn::math::LookRotation(target - origin) * vorn::math::Inverse(vorn::math::LookRotation(tilted));
    const Vector3 start = controllers->model(hand)->FindChild(xr::Controllers::kRayStartName)->localPosition();
    input.controllers[hand] = {origin - rotation * start, rotation};
  }
  void Trigger(int hand, bool held) { input.held[hand][static_cast<int>(xr::simulated::Button::Trigger)] = held; }

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      engine.Step();
      hosted.clock.Advance(kFrameSeconds);
    }
  }

  // The hand's visible ray and tip, as the person sees them.
  vorn::LineRenderer& Ray(int hand) const {
    return *drag->node().FindChild("PicoDragRay" + std::to_string(hand))->GetComponent<vorn::LineRenderer>();
  }
  Node& Tip(int hand) const { return *drag->node().FindChild("PicoDragTip" + std::to_string(hand)); }
  vorn::Color RayColor(int hand) const { return Ray(hand).sharedMaterial()->color(); }
  bool RayShown(int hand) const { return Ray(hand).enabled() && Tip(hand).activeSelf(); }

  // The offset stored under `key`, if there is a valid one.
  std::optional<Vector3> StoredOffset(const std::string& key) {
    const auto text = hosted.Stored(key);
    Vector3 offset;
    if (!text || !ParseLayoutText(*text, offset)) return std::nullopt;
    return offset;
  }

  HostedEngine hosted;
  vorn::Engine& engine = hosted.engine;
  xr::simulated::InputState input;
  std::unique_ptr<xr::Headset> headset =
      xr::simulated::CreateSimulatedHeadset(engine, std::make_unique<TestInput>(input));
  Node* head = nullptr;
  xr::Controllers* controllers = nullptr;
  PicoVrDrag* drag = nullptr;
  vorn::ServiceRegistration headsetService;
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace vantrel::pico::testing
