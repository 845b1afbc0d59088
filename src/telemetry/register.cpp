#include "telemetry/register.hpp"

#include "telemetry/pico_eye_tracking_status.hpp"

namespace vantrel {

void RegisterTelemetryComponents(vorn::ComponentRegistry& registry) {
  registry.Add<pico::PicoEyeTrackingStatus>("PicoEyeTrackingStatus");
}

}  // namespace vantrel
