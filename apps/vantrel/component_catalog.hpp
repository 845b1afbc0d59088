#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel::app {
// Every component a scene file may name, from every feature folder.
void RegisterAllComponents(vorn::ComponentRegistry& registry);
}
