#pragma once
// The components of the review folder that scene files may name.
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel::pico {
void RegisterReviewComponents(vorn::ComponentRegistry& registry);
}
