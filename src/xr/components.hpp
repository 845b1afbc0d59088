#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace xr {
// The headset SDK's scene components: "HeadsetCameraRig", "HeadsetControllers", "HeadsetEyeManager".
void RegisterXrComponents(vorn::ComponentRegistry& registry);
}
