#pragma once
// The context record that travels with every telemetry packet, written as one JSON object
// whose keys are the field names in declaration order. A number that is not finite (a video
// time of NaN, an infinite position) is written as null.
#include <cstdint>
#include <string>

#include <boost/describe/class.hpp>

#include "telemetry/pico_headset_telemetry.hpp"

namespace vantrel {

struct PicoHeadsetTelemetry::Context {
  std::string kind = "samples";  // "samples", "pause" or "end"
  std::string coordinateFrame = "vorn_tracking_world";
  std::string mainHash;
  std::string extraHash;
  std::string projection;
  double mainTime = 0;
  double extraTime = 0;
  std::int64_t mainFrame = 0;
  std::int64_t extraFrame = 0;
  bool mainPlaying = false;
  bool extraPlaying = false;
  bool extraVisible = false;
  bool eyeSupported = false;
  bool luminanceValid = false;
  std::int32_t skippedTicks = 0;
  std::int32_t trackingState = 0;
  std::int32_t quality = 0;
  std::int32_t proximity = 0;
  std::int32_t breathingPhase = 0;
  bool eyeReadSucceeded = false;
  std::int32_t leftEyeStatus = 0;
  std::int32_t rightEyeStatus = 0;
  std::int32_t combinedEyeStatus = 0;
  vorn::Vector3 extraPosition{0};
  vorn::Vector3 extraScale{0};
  vorn::Vector3 breathingPosition{0};
  vorn::Vector3 breathingScale{0};
  vorn::Quaternion extraRotation{0, 0, 0, 0};  // all zeros until someone fills it
  std::string aoiAndBreathing;
  std::string luma8x8;
  std::string luminanceKind = "source_texture_only_not_display_nits";
  std::int64_t lumaCapturedUs = 0;

  std::string ToJson() const;
  // The same into `text`, reusing its storage.
  void ToJson(std::string& text) const;
  // Every field back to its default, each text keeping its storage.
  void Reset();

  BOOST_DESCRIBE_CLASS(Context, (),
                       (kind, coordinateFrame, mainHash, extraHash, projection, mainTime, extraTime, mainFrame,
                        extraFrame, mainPlaying, extraPlaying, extraVisible, eyeSupported, luminanceValid,
                        skippedTicks, trackingState, quality, proximity, breathingPhase, eyeReadSucceeded,
                        leftEyeStatus, rightEyeStatus, combinedEyeStatus, extraPosition, extraScale,
                        breathingPosition, breathingScale, extraRotation, aoiAndBreathing, luma8x8, luminanceKind,
                        lumaCapturedUs),
                       (), ())
};

}  // namespace vantrel
