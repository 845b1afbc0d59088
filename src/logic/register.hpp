#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel {
// The biofeedback logic's scene components: "PicoDemoRuntime", "SimulatorSignalInputSource".
void RegisterLogicComponents(vorn::ComponentRegistry& registry);
}  // namespace vantrel
