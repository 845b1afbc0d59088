#pragma once
// The vendor SDK's camera rig (its manager component): the root of tracking space. Its
// head-tracking node follows the headset's head pose every frame; the scene's camera sits on
// or under that node. A scene with this component runs "in VR".
#include <boost/describe.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/node.hpp"

namespace xr {

class CameraRig final : public vorn::Component {
 public:
  // The head-tracking node; when not set in the scene, the direct child named "Head".
  vorn::Handle<vorn::Node> Head;
  // Stereo rendering through the headset's lenses.
  bool VRModeEnabled = false;

  vorn::Node* head() const { return Head.get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  BOOST_DESCRIBE_CLASS(CameraRig, (vorn::Component), (Head, VRModeEnabled), (), ())
};

}  // namespace xr
