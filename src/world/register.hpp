#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel {
// The biofeedback world's scene components: "VantrelVornRuntime".
void RegisterWorldComponents(vorn::ComponentRegistry& registry);
}  // namespace vantrel
