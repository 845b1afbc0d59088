#include "xr/components.hpp"

#include "xr/camera_rig.hpp"
#include "xr/controllers.hpp"
#include "xr/eye_manager.hpp"

namespace xr {

void RegisterXrComponents(vorn::ComponentRegistry& registry) {
  registry.Add<CameraRig>("HeadsetCameraRig");
  registry.Add<Controllers>("HeadsetControllers");
  registry.Add<EyeManager>("HeadsetEyeManager");
}

}  // namespace xr
