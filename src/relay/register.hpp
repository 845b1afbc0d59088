#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel {
// The relay scene components: "VantrelVornWebSocketClient", "VantrelVornWorldPanel".
void RegisterRelayComponents(vorn::ComponentRegistry& registry);
}  // namespace vantrel
