#pragma once
// The components of the interaction folder that scene files may name.
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel {
void RegisterInteractionComponents(vorn::ComponentRegistry& registry);
}
