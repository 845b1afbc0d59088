#pragma once
// Grabbing panels with a hand controller's ray and TRIGGER. Each usable controller shows its
// own ray with a small sphere at the tip; the headset SDK's pointer visuals are hidden meanwhile
// and get their active state back on destroy. A drag ends on release (or when the panel, the
// controller or the link goes, on pause, suspension and destroy) and stores the panel's offset
// from its registered place under the panel's name (PicoVrLayout); registering the panel again
// in a later session restores it. The host's layout revision is checked twice a second: a
// change sends every panel home and drops a running drag unstored.
//
// Offsets mean, unless the panel brings its own getOffset / restoreOffset pair: for a panel
// with a parent, the change of its local position; for one without, the change of its world
// position in the heading the person had at initialisation, so that "1 m to my right" stays
// that in a session facing elsewhere.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "android/shared_preferences.hpp"
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/physics/ray.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/renderable.hpp"
#include "vorn/render/shader.hpp"
#include "xr/controllers.hpp"
#include "xr/headset.hpp"

namespace vantrel::pico {

class PicoVrDrag final : public vorn::Component {
 public:
  struct Target {
    vorn::Handle<vorn::Node> root;
    // Every renderer under root at registration, inactive ones included; only these are hit.
    std::vector<vorn::Handle<vorn::Renderable>> renderers;
    std::function<void(const vorn::Vector3& worldPosition)> move;
    std::function<void(const vorn::Vector3& offset)> restoreOffset;
    std::function<vorn::Vector3()> getOffset;
    vorn::Vector3 defaultLocal{0};
    vorn::Vector3 defaultWorld{0};
    std::string key;
  };

  // Nothing farther along a ray is picked, and nothing is held farther or nearer than this.
  static constexpr float kMaxDistance = 15;
  static constexpr float kMinHoldDistance = 0.25f;
  // Hits nearer than this along the ray do not count (the controller's own surroundings).
  static constexpr float kMinHitDistance = 0.05f;
  static constexpr float kLayoutCheckInterval = 0.5f;  // seconds of unscaled time

  static constexpr vorn::Color kDraggingColor{1, 0.92f, 0.016f, 1};  // the classic engine's yellow
  static constexpr vorn::Color kTargetColor{0, 1, 1, 1};
  static constexpr vorn::Color kIdleColor{0.6f, 0.7f, 0.8f, 0.45f};

  // `shader` makes the two ray materials; `viewer` (the head, may be null) gives the heading
  // that unparented panels' offsets are stored in. Call once, right after adding the component.
  void Initialize(vorn::Shader* shader, vorn::Node* viewer);
  // Adds a panel (null is ignored) and restores its stored offset. The callbacks are optional.
  void Register(vorn::Node* root, std::function<void(const vorn::Vector3&)> move = {},
                std::function<vorn::Vector3()> getOffset = {},
                std::function<void(const vorn::Vector3&)> restoreOffset = {});
  // Applies a changed layout revision.
  void RefreshLayout();
  // Ends any drag, hides both rays and stops the per-frame work for good.
  void SuspendForReview();
  bool IsDragging() const { return held != nullptr; }

  // A controller model's pointing ray: from its "start" child (or the model itself), along its
  // forward axis tilted down by about 14 degrees.
  static vorn::Ray ControllerRay(const vorn::Node& model);
  // Whether `ray` meets one of the target's renderers beyond kMinHitDistance; `distance` is
  // then the nearest meeting distance (it is not read, only written).
  static bool Hit(const Target& target, const vorn::Ray& ray, float& distance);

  // The nearest target under the ray (null for none); `distance` is its distance, or
  // kMaxDistance when nothing is under the ray. On equal distances the earlier one wins.
  Target* Pick(const vorn::Ray& ray, float& distance) const;
  // In registration order, destroyed panels dropped.
  const std::vector<std::unique_ptr<Target>>& Targets() const { return targets; }

 protected:
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void Restore(const Target& target, const vorn::Vector3& offset);
  void FinishDrag();
  void HideSdkPointers(vorn::Node& model);
  void HidePointer(int hand);
  void HideBothPointers();
  void ProcessPointer(int hand, const vorn::Ray& ray, bool pressed, bool down);
  // The world box around every part of the target a ray can hit now, grown a little against
  // rounding; absent when no part can be hit.
  std::optional<vorn::Bounds> Reach(const Target& target) const;
  void UpdateReach();
  // Pick, with the targets' boxes taken from `reach` when it holds one per target.
  Target* Nearest(const vorn::Ray& ray, float& distance, std::span<const std::optional<vorn::Bounds>> reach) const;
  void ShowPointer(int hand, const vorn::Ray& ray, float distance, const vorn::Color& color);
  xr::Headset* headset() const;

  std::vector<std::unique_ptr<Target>> targets;
  // Each target's Reach for this frame's rays, by index: worked out once for both hands, and
  // again after a drag moved something.
  std::vector<std::optional<vorn::Bounds>> reach;
  // A node's world matrix and whether it is active in the hierarchy.
  struct Placement {
    vorn::Matrix4 toWorld;
    bool active;
  };
  static Placement Place(const vorn::Node& node, std::vector<std::pair<const vorn::Node*, Placement>>& known);
  // The parents passed while working reach out, so that renderers sharing a parent chain walk
  // it once; scratch, emptied before each use.
  mutable std::vector<std::pair<const vorn::Node*, Placement>> placements;
  std::array<bool, xr::kHandCount> wasHeld{};
  std::array<bool, xr::kHandCount> connectedBefore{};
  std::array<vorn::Handle<vorn::LineRenderer>, xr::kHandCount> rays;
  std::array<vorn::Handle<vorn::Node>, xr::kHandCount> tips;
  std::array<vorn::Handle<vorn::Material>, xr::kHandCount> rayMaterials;
  // SDK pointer visuals hidden here, with the active state each had before.
  std::vector<std::pair<vorn::Handle<vorn::Node>, bool>> sdkVisuals;
  vorn::Handle<xr::Controllers> controllers;
  Target* held = nullptr;
  int heldHand = -1;
  float heldDistance = 0;
  vorn::Vector3 grabOffset{0};
  bool paused = false;
  bool suspended = false;
  vorn::Quaternion layoutRotation = vorn::math::Identity();
  std::string layoutRevision;
  float nextLayoutCheck = 0;
  // The layout file's preferences, kept for the checks twice a second; null without a host.
  std::unique_ptr<android::SharedPreferences> layoutPreferences;
};

}  // namespace vantrel::pico
