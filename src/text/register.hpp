#pragma once
// The components of the localisation folder that scene files may name.
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel::pico {
void RegisterTextComponents(vorn::ComponentRegistry& registry);
}
