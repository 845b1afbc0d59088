#pragma once
// The vendor SDK's eye manager: switches the headset's eye tracking on and applies a tracking
// mode. A scene that wants gaze data carries one; it switches eye tracking on by itself when
// `EyeTracking` is set in the scene.
#include <boost/describe.hpp>

#include "vorn/core/component.hpp"

namespace xr {

class EyeManager final : public vorn::Component {
 public:
  bool EyeTracking = false;
  // Opaque to the system: passed to the headset as is.
  int TrackingMode = 0;

  // Both act at once when the headset is there; without one they do nothing.
  void SetEyeTrackingEnabled(bool enabled);
  void ApplyTrackingMode();

 protected:
  void Awake() override;

  BOOST_DESCRIBE_CLASS(EyeManager, (vorn::Component), (EyeTracking, TrackingMode), (), ())
};

}  // namespace xr
