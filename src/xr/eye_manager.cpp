#include "xr/eye_manager.hpp"

#include "vorn/core/engine.hpp"
#include "xr/headset.hpp"

namespace xr {

void EyeManager::SetEyeTrackingEnabled(bool enabled) {
  EyeTracking = enabled;
  if (auto* headset = engine().services().Get<Headset>()) headset->SetEyeTrackingEnabled(enabled);
}

void EyeManager::ApplyTrackingMode() {
  if (auto* headset = engine().services().Get<Headset>()) headset->SetTrackingMode(TrackingMode);
}

void EyeManager::Awake() {
  if (EyeTracking) SetEyeTrackingEnabled(true);
}

}  // namespace xr
