#pragma once
// One 56-byte telemetry record as a whole: what the recorder samples in a tick, and what a
// reader gets back from the bytes. Encoding goes through the PicoHeadsetTelemetry encoders, so a
// field is written (and flagged) only when its encoder accepts the value.
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "telemetry/pico_headset_telemetry.hpp"

namespace vantrel {

using TelemetryRecordBytes = std::span<std::uint8_t, PicoHeadsetTelemetry::RecordBytes>;
using ConstTelemetryRecordBytes = std::span<const std::uint8_t, PicoHeadsetTelemetry::RecordBytes>;

struct TelemetryPose {
  vorn::Vector3 position{0};
  vorn::Quaternion rotation = vorn::math::Identity();
};

struct TelemetryEyeSample {
  std::optional<vorn::Vector3> gazeDirection;
  std::optional<vorn::Vector3> gazePoint;
  std::optional<float> pupil;
  std::optional<float> openness;
};

// What one tick saw; absent members were not available (tracking quality, eye status bits).
struct TelemetrySample {
  std::int64_t timeUs = 0;
  std::int64_t firstRecordUs = 0;
  std::optional<TelemetryPose> head;
  TelemetryEyeSample left;
  TelemetryEyeSample right;
  std::optional<vorn::Vector3> combinedGazeDirection;
  std::optional<vorn::Vector3> combinedGazePoint;
  int proximity = -1;  // the headset's proximity-sensor status
  bool ticksSkipped = false;
};

// Overwrites all of `record`; returns the flags word it wrote.
int EncodeTelemetryRecord(const TelemetrySample& sample, TelemetryRecordBytes record);

struct DecodedDirection {
  glm::dvec3 unit{0};
  double azimuthDegrees = 0;    // 0 along +z, positive toward +x
  double elevationDegrees = 0;  // positive toward +y
};

struct DecodedRotation {
  double x = 0, y = 0, z = 0, w = 0;
};

struct DecodedEye {
  std::optional<DecodedDirection> gazeDirection;
  std::optional<glm::dvec3> gazePoint;  // metres
  std::optional<double> pupilMm;
  std::optional<double> openness;  // 0..1
};

// Only fields whose flag is set are present.
struct DecodedTelemetryRecord {
  std::int64_t timeUs = 0;
  int flags = 0;
  std::optional<glm::dvec3> headPosition;  // metres
  std::optional<DecodedRotation> headRotation;
  DecodedEye left;
  DecodedEye right;
  std::optional<DecodedDirection> combinedGazeDirection;
  std::optional<glm::dvec3> combinedGazePoint;
  std::optional<int> proximity;  // 0 or 1; other statuses are not recorded
  bool ticksSkipped = false;
};

DecodedTelemetryRecord DecodeTelemetryRecord(ConstTelemetryRecordBytes record, std::int64_t firstRecordUs);

}  // namespace vantrel
