#include "telemetry/pico_eye_tracking_status.hpp"

#include "vorn/core/engine.hpp"
#include "xr/headset.hpp"

namespace vantrel::pico {

void PicoEyeTrackingStatus::Update() {
  if (!EnableEyeTracking) {
    gazeValid_ = false;
    return;
  }
  const float now = engine().time().unscaledTime();
  if (now < _nextRead) return;
  gazeValid_ = false;
  _nextRead = now + kPollInterval;
  // Without a headset there is no eye tracking to report.
  const xr::Headset* headset = engine().services().Get<xr::Headset>();
  supported_ = headset && headset->EyeTrackingSupported();
  if (!supported_) return;
  xr::GazeRay ray;
  if (!headset->GetEyeTrackingGazeRay(ray) || !ray.isValid) return;
  gazeOrigin_ = ray.origin;
  gazeDirection_ = ray.direction;
  gazeValid_ = true;
}

void PicoEyeTrackingStatus::OnDisable() { gazeValid_ = false; }

}  // namespace vantrel::pico
