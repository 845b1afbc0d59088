// The gaze exit button: built below the charts, turned towards the head, filled while looked
// at and drained twice as fast when the gaze leaves; a full dwell ends the application.
#include <algorithm>

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/core/type_name.hpp"
#include "vorn/physics/plane.hpp"
#include "vorn/physics/ray.hpp"
#include "world/vantrel_vorn_runtime.hpp"
#include "xr/camera_rig.hpp"
#include "xr/headset.hpp"

namespace vantrel {

namespace {

constexpr float kGazeReach = 10;
const vorn::Color kButtonColor{0.48f, 0.03f, 0.03f, 1};
const vorn::Color kButtonGazedColor{0.84f, 0.02f, 0.02f, 1};
const vorn::Color kButtonIdleColor{0.56f, 0.02f, 0.02f, 1};
const vorn::Color kProgressColor{1, 0.92f, 0.26f, 1};

// Where the headset's tracking space sits in the world: the space its head node moves in. None
// without a rig (tracking space is then the world's).
const vorn::Node* TrackingSpace(const vorn::Scene& scene) {
  const xr::CameraRig* rig = scene.FindObjectOfType<xr::CameraRig>();
  if (!rig) return nullptr;
  if (const vorn::Node* head = rig->head(); head && head->parent()) return head->parent();
  return &rig->node();
}

}  // namespace

void VantrelVornRuntime::CreateExitGazeButton() {
  DestroyActiveObjectsNamed("VantrelPatientExitGazeButton");
  vorn::Node& root = scene().CreateNode("VantrelPatientExitGazeButton");
  // Facing away from the person at the origin, so the quads' fronts turn towards them.
  root.SetPositionAndRotation(ExitButtonPosition, vorn::math::LookRotation(ExitButtonPosition));
  _exitButtonTransform = &root;

  vorn::Node& background =
      CreateQuad(&root, "ExitGazeButtonBackground", "ExitGazeButtonMaterial", kButtonColor, true, _exitButtonMaterial);
  background.SetLocalScale({ExitButtonSize.x, ExitButtonSize.y, 1});
  _exitButtonCollider = background.GetComponent<vorn::Collider>();

  vorn::Node& progress = CreateQuad(&root, "ExitGazeButtonProgress", "ExitGazeButtonProgressMaterial", kProgressColor,
                                    false, _exitProgressMaterial);
  progress.SetLocalPosition({0, -0.4f * ExitButtonSize.y, -0.004f});
  progress.SetLocalScale({0.001f, std::max(0.014f, 0.18f * ExitButtonSize.y), 1});
  _exitProgressTransform = &progress;

  vorn::Node& label = scene().CreateNode("ExitGazeButtonText", &root);
  label.SetLocalPosition({0, 0.012f, -0.006f});
  auto& text = label.AddComponent<vorn::TextMesh>();
  text.SetText("EXIT");
  text.SetFontSize(96);
  text.SetCharacterSize(0.018f);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  text.SetAlignment(vorn::TextAlignment::Center);
  text.SetColor(vorn::Color::White());
  _exitButtonText = &text;

  WriteLog("patient exit gaze button created");
}

vorn::Camera* VantrelVornRuntime::ResolveGazeCamera() {
  if (_gazeCamera && _gazeCamera->IsActiveAndEnabled()) return _gazeCamera.get();
  if (vorn::Camera* main = vorn::Camera::main(scene()); main && main->IsActiveAndEnabled()) {
    _gazeCamera = main;
    return main;
  }
  for (vorn::Camera* camera : scene().FindObjectsOfType<vorn::Camera>(true))
    if (camera->IsActiveAndEnabled()) {
      _gazeCamera = camera;
      return camera;
    }
  return nullptr;
}

bool VantrelVornRuntime::TryResolveGazePose(vorn::Vector3& position, vorn::Vector3& forward) {
  if (vorn::Camera* camera = ResolveGazeCamera()) {
    position = camera->node().position();
    forward = camera->node().forward();
    return true;
  }
  try {
    vorn::Quaternion rotation = vorn::math::Identity();
    const auto* headset = engine().services().Get<xr::Headset>();
    if (headset && headset->TryGetCenterEyePose(position, rotation)) {
      forward = rotation * vorn::math::Forward();
      // The centre eye is reported in tracking space; the button stands in the world. With the
      // tracking origin on the floor, reading one as the other would put the eyes at the button.
      if (const vorn::Node* space = TrackingSpace(scene())) {
        position = space->TransformPoint(position);
        forward = space->TransformDirection(forward);
      }
      if (vorn::math::Dot(forward, forward) > 0.001f) {
        forward = vorn::math::Normalized(forward);
        return true;
      }
    }
  } catch (const std::exception& e) {
    WriteLog(fmt::format("failed to resolve XR center eye gaze: {} {}", vorn::ShortTypeName(typeid(e)), e.what()));
  }
  position = {0, 0, 0};
  forward = vorn::math::Forward();
  return false;
}

bool VantrelVornRuntime::IsGazingAtExitButton(const vorn::Vector3& gazePosition,
                                              const vorn::Vector3& gazeForward) const {
  if (!_exitButtonTransform) return false;
  const vorn::Node& root = *_exitButtonTransform;
  const vorn::Vector3 toButton = root.position() - gazePosition;
  if (vorn::math::Angle(gazeForward, toButton) > std::max(1.0f, ExitGazeAngleDegrees)) return false;

  const vorn::Ray ray(gazePosition, gazeForward);
  vorn::RaycastHit hit;
  if (_exitButtonCollider && _exitButtonCollider->Raycast(ray, hit, kGazeReach)) return true;

  // A padded rectangle on the button's plane, larger than the visible button, so that a gaze
  // resting near its edge still counts.
  const vorn::Plane plane(root.forward(), root.position());
  float distance = 0;
  if (!plane.Raycast(ray, distance) || distance < 0 || distance > kGazeReach) return false;
  const vorn::Vector3 local = root.InverseTransformPoint(ray.GetPoint(distance));
  const float halfWidth = (std::max(0.05f, ExitButtonSize.x) + std::max(0.0f, ExitGazeHitPadding.x)) / 2;
  const float halfHeight = (std::max(0.03f, ExitButtonSize.y) + std::max(0.0f, ExitGazeHitPadding.y)) / 2;
  return std::abs(local.x) <= halfWidth && std::abs(local.y) <= halfHeight;
}

void VantrelVornRuntime::UpdateExitGazeButton() {
  if (_fullExitRequested || !_exitButtonTransform) return;
  vorn::Vector3 position, forward;
  if (!TryResolveGazePose(position, forward)) {
    _exitGazeTimer = 0;
    UpdateExitButtonVisuals(false);
    return;
  }
  vorn::Node& root = *_exitButtonTransform;
  root.SetRotation(vorn::math::LookRotation(root.position() - position));

  const bool gazing = IsGazingAtExitButton(position, forward);
  const float dt = engine().time().unscaledDeltaTime();
  _exitGazeTimer = gazing ? _exitGazeTimer + dt : std::max(0.0f, _exitGazeTimer - 2 * dt);
  UpdateExitButtonVisuals(gazing);
  if (_exitGazeTimer >= std::max(0.25f, ExitGazeSeconds)) RequestFullApplicationExit("vr_gaze_exit");
}

void VantrelVornRuntime::UpdateExitButtonVisuals(bool isGazing) {
  const float progress = std::clamp(_exitGazeTimer / std::max(0.25f, ExitGazeSeconds), 0.0f, 1.0f);
  // Centred, so the bar grows from the middle out to the button's full width.
  if (_exitProgressTransform)
    _exitProgressTransform->SetLocalScale({std::max(0.001f, progress * ExitButtonSize.x), 0.035f, 1});
  if (_exitButtonMaterial) _exitButtonMaterial->SetColor(isGazing ? kButtonGazedColor : kButtonIdleColor);
}

}  // namespace vantrel
