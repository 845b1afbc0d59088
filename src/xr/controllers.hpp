#pragma once
// The vendor SDK's controller component: the two hand controllers' model nodes, which the
// headset moves with the controller poses (in tracking space, so the component's node belongs
// at the tracking-space origin, beside the rig's head). Each model carries the SDK's pointer
// visuals as direct children: "start" (where the pointer ray begins), "dot", "ray_alpha" and
// "ray_LengthAdaptive".
#include <array>
#include <string_view>

#include <boost/describe.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/node.hpp"

namespace xr {

class Controllers final : public vorn::Component {
 public:
  // Model nodes of controller 0 and 1; when not set in the scene, built as children named
  // "Controller0" and "Controller1" with the pointer children.
  vorn::Handle<vorn::Node> Controller0;
  vorn::Handle<vorn::Node> Controller1;

  // Null for a hand without a model (or any other index).
  vorn::Node* model(int hand) const;

  static constexpr std::array<std::string_view, 3> kPointerVisualNames{"dot", "ray_alpha", "ray_LengthAdaptive"};
  static constexpr std::string_view kRayStartName = "start";

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  vorn::Handle<vorn::Node> BuildModel(std::string_view name);

  BOOST_DESCRIBE_CLASS(Controllers, (vorn::Component), (Controller0, Controller1), (), ())
};

}  // namespace xr
