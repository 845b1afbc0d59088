#pragma once
// Exposes, as plain properties, whether the headset supports eye tracking and the current gaze
// ray. A scene's author places it and sets the switch; it polls the headset ten times a second
// while switched on.
#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"

namespace vantrel::pico {

class PicoEyeTrackingStatus final : public vorn::Component {
 public:
  bool EnableEyeTracking = false;

  bool Supported() const { return supported_; }
  bool GazeValid() const { return gazeValid_; }
  // The last valid ray, as the headset gives it; kept while GazeValid is false.
  const vorn::Vector3& GazeOrigin() const { return gazeOrigin_; }
  const vorn::Vector3& GazeDirection() const { return gazeDirection_; }

  static constexpr float kPollInterval = 0.1f;  // seconds of unscaled time

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  bool supported_ = false;
  bool gazeValid_ = false;
  vorn::Vector3 gazeOrigin_{0};
  vorn::Vector3 gazeDirection_{0};
  float _nextRead = 0;

  BOOST_DESCRIBE_CLASS(PicoEyeTrackingStatus, (vorn::Component), (EnableEyeTracking), (), ())
};

}  // namespace vantrel::pico
