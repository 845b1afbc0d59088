// The start-up state report: what the scene holds, where the camera is, and whether the
// authored world is kept apart from the person's rig.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "vorn/core/plain_text.hpp"
#include "vorn/core/scene.hpp"
#include "world/log_text.hpp"
#include "world/vantrel_vorn_runtime.hpp"
#include "xr/camera_rig.hpp"

namespace vantrel {

namespace {

using world_log::BoolText;

bool CarriesCameraRig(const vorn::Node* node) {
  for (; node; node = node->parent())
    if (node->GetComponent<xr::CameraRig>()) return true;
  return false;
}

void CollectDescendants(const vorn::Node& node, std::vector<const vorn::Node*>& out) {
  for (const auto& child : node.children()) {
    out.push_back(child.get());
    CollectDescendants(*child, out);
  }
}

std::string Join(const std::vector<std::string>& names) {
  return names.empty() ? "none" : fmt::format("{}", fmt::join(names, ", "));
}

// A value that rounds to zero prints as "0.00", never "-0.00".
float NoNegativeZero(float value, float scale) {
  const float rounded = std::round(value * scale) / scale;
  return rounded == 0 ? 0.0f : value;
}

}  // namespace

std::string VantrelVornRuntime::FormatPose(const vorn::Node& target) {
  const vorn::Vector3 p = target.position();
  const vorn::Vector3 r = target.eulerAngles();
  return fmt::format("pos({:.2f},{:.2f},{:.2f}) rot({:.1f},{:.1f},{:.1f})", NoNegativeZero(p.x, 100),
                     NoNegativeZero(p.y, 100), NoNegativeZero(p.z, 100), NoNegativeZero(r.x, 10),
                     NoNegativeZero(r.y, 10), NoNegativeZero(r.z, 10));
}

void VantrelVornRuntime::LogState(std::string_view phase) {
  const vorn::Scene& scene = this->scene();
  const bool xrActive = scene.FindObjectOfType<xr::CameraRig>() != nullptr;

  std::vector<std::string> cameraNames;
  for (const vorn::Camera* camera : scene.FindObjectsOfType<vorn::Camera>())
    if (camera->enabled()) cameraNames.push_back(camera->node().name());

  const vorn::Camera* mainCamera = vorn::Camera::main(scene);
  const vorn::Node* cameraNode = mainCamera ? &mainCamera->node() : nullptr;
  const std::string cameraPose = cameraNode ? FormatPose(*cameraNode) : "camera_missing";
  const bool trackedPoseDriver = CarriesCameraRig(cameraNode);

  const vorn::Node* xrOrigin = scene.Find("XR Origin");
  const vorn::Node* cameraOffset = scene.Find("Camera Offset");
  const vorn::Node* worldRoot = scene.Find("VantrelWorldRoot");

  std::vector<const vorn::Node*> worldObjects;
  if (worldRoot) CollectDescendants(*worldRoot, worldObjects);

  std::vector<const vorn::Node*> rigAnchors;
  if (cameraNode) rigAnchors.push_back(cameraNode);
  if (cameraOffset) rigAnchors.push_back(cameraOffset);
  scene.ForEachNode([&](vorn::Node& node) {
    if (node.activeInHierarchy() &&
        (vorn::ContainsIgnoringAsciiCase(node.name(), "controller") || vorn::ContainsIgnoringAsciiCase(node.name(), "hand")))
      rigAnchors.push_back(&node);
  });

  std::vector<std::string> forbidden;
  for (const vorn::Node* object : worldObjects) {
    const bool underRig = std::any_of(rigAnchors.begin(), rigAnchors.end(),
                                      [&](const vorn::Node* anchor) { return object->IsChildOf(*anchor); });
    if (underRig && std::find(forbidden.begin(), forbidden.end(), object->name()) == forbidden.end())
      forbidden.push_back(object->name());
  }
  const bool playerRootSeparate = xrOrigin && worldRoot && !worldRoot->IsChildOf(*xrOrigin);

  struct Landmark {
    std::string_view objectName;
    std::string_view label;
  };
  static constexpr Landmark kLandmarks[] = {
      {"VantrelFocusOrb", "focus orb"},
      {"VantrelFrontLeftCluster", "front-left cluster"},
      {"VantrelFrontRightCluster", "front-right cluster"},
      {"VantrelLeftSideCluster", "left-side cluster"},
      {"VantrelRightSideCluster", "right-side cluster"},
      {"VantrelBackLeftCluster", "back-left cluster"},
      {"VantrelBackRightCluster", "back-right cluster"},
      {"VantrelRearTreeLine", "rear tree line"},
      {"VantrelHorizonRing", "horizon ring"},
      {"VantrelProofMarkers", "proof markers"},
  };
  std::vector<bool> landmarkFound;
  for (const Landmark& landmark : kLandmarks) landmarkFound.push_back(scene.Find(landmark.objectName) != nullptr);
  const bool livePanelFound = scene.Find("VantrelDataPanelRoot") != nullptr;

  WriteLog(fmt::format("phase={}", phase));
  WriteLog(fmt::format("active scene={}", scene.name()));
  WriteLog(fmt::format("xr active={}", BoolText(xrActive)));
  WriteLog(fmt::format("camera pose={}", cameraPose));
  WriteLog(fmt::format("tracked pose driver present={}", BoolText(trackedPoseDriver)));
  WriteLog(fmt::format("active cameras={}", Join(cameraNames)));
  WriteLog(fmt::format("world root found={}", BoolText(worldRoot != nullptr)));
  WriteLog(fmt::format("player root separate from world root={}", BoolText(playerRootSeparate)));
  WriteLog(fmt::format("world object count={}", worldObjects.size()));
  WriteLog(fmt::format("forbidden world objects under camera hierarchy={}", Join(forbidden)));
  for (std::size_t i = 0; i < std::size(kLandmarks); ++i)
    WriteLog(fmt::format("{} found={}", kLandmarks[i].label, BoolText(landmarkFound[i])));
  WriteLog(fmt::format("live panel found={}", BoolText(livePanelFound)));
  WriteLog(fmt::format("websocket client found={}", BoolText(static_cast<bool>(WebSocketClient))));
  if (LiveDataPanel) {
    WriteLog(fmt::format("live panel parse status={}", LiveDataPanel->ParseStatus()));
    WriteLog(fmt::format("live panel updates={}", LiveDataPanel->ReceivedUpdateCount()));
    WriteLog(fmt::format("live panel errors={}", LiveDataPanel->ErrorCount()));
  }
  if (WebSocketClient) {
    WriteLog(fmt::format("websocket endpoint={}", WebSocketClient->Endpoint()));
    WriteLog(fmt::format("websocket status={}", WebSocketClient->ConnectionStatus()));
    WriteLog(fmt::format("websocket parse status={}", WebSocketClient->ParseStatus()));
    WriteLog(fmt::format("websocket last age ms={}", WebSocketClient->LastMessageAgeMs()));
  }
}

}  // namespace vantrel
