#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel::pico {
// The movie training's scene components: "PicoPanoramicTraining".
void RegisterTrainingComponents(vorn::ComponentRegistry& registry);
}  // namespace vantrel::pico
