#include "xr/camera_rig.hpp"

#include "vorn/core/engine.hpp"
#include "xr/headset.hpp"

namespace xr {

void CameraRig::Awake() {
  if (!Head) Head = node().FindChild("Head");
}

void CameraRig::OnEnable() {
  if (auto* headset = engine().services().Get<Headset>()) headset->Attach(*this);
}

void CameraRig::OnDisable() {
  if (auto* headset = engine().services().Get<Headset>()) headset->Detach(*this);
}

}  // namespace xr
