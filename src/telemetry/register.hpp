#pragma once
#include "vorn/scene_file/component_registry.hpp"

namespace vantrel {
// The telemetry folder's scene components: "PicoEyeTrackingStatus".
void RegisterTelemetryComponents(vorn::ComponentRegistry& registry);
}
