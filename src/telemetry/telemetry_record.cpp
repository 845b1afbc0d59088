#include "telemetry/telemetry_record.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "telemetry/record_layout.hpp"

namespace vantrel {
namespace {

namespace layout = telemetry_record;
using Encoders = PicoHeadsetTelemetry;
constexpr double kFullScale = 32767;

void PutEye(const TelemetryEyeSample& eye, TelemetryRecordBytes b, int& flags, bool left) {
  if (eye.gazeDirection &&
      Encoders::PutDirection(b, left ? layout::kLeftGazeDirection : layout::kRightGazeDirection, *eye.gazeDirection))
    flags |= left ? layout::kFlagLeftGazeDirection : layout::kFlagRightGazeDirection;
  if (eye.gazePoint && Encoders::PutVector(b, left ? layout::kLeftGazePoint : layout::kRightGazePoint, *eye.gazePoint,
                                    layout::kGazePointScale))
    flags |= left ? layout::kFlagLeftGazePoint : layout::kFlagRightGazePoint;
  if (eye.pupil && Encoders::PutPupil(b, left ? layout::kLeftPupil : layout::kRightPupil, *eye.pupil))
    flags |= left ? layout::kFlagLeftPupil : layout::kFlagRightPupil;
  if (eye.openness && Encoders::PutOpenness(b, left ? layout::kLeftOpenness : layout::kRightOpenness, *eye.openness))
    flags |= left ? layout::kFlagLeftOpenness : layout::kFlagRightOpenness;
}

std::int16_t Signed16(ConstTelemetryRecordBytes b, int offset) {
  return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}
std::uint16_t Unsigned16(ConstTelemetryRecordBytes b, int offset) {
  return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

glm::dvec3 GetVector(ConstTelemetryRecordBytes b, int offset, double scale) {
  return {Signed16(b, offset) / scale, Signed16(b, offset + 2) / scale, Signed16(b, offset + 4) / scale};
}

DecodedRotation GetQuaternion(ConstTelemetryRecordBytes b, int offset, int leftOut) {
  double c[4] = {};
  double sum = 0;
  for (int i = 0, slot = 0; i < 4; ++i) {
    if (i == leftOut) continue;
    c[i] = Signed16(b, offset + 2 * slot++) / (std::numbers::sqrt2 * kFullScale);
    sum += c[i] * c[i];
  }
  c[leftOut] = std::sqrt(std::max(0.0, 1.0 - sum));
  return {c[0], c[1], c[2], c[3]};
}

DecodedDirection GetDirection(ConstTelemetryRecordBytes b, int offset) {
  const double azimuth = Signed16(b, offset) / kFullScale * std::numbers::pi;
  const double elevation = Signed16(b, offset + 2) / kFullScale * (std::numbers::pi / 2);
  const double horizontal = std::cos(elevation);
  return {{horizontal * std::sin(azimuth), std::sin(elevation), horizontal * std::cos(azimuth)},
          azimuth * 180 / std::numbers::pi,
          elevation * 180 / std::numbers::pi};
}

void GetEye(ConstTelemetryRecordBytes b, int flags, bool left, DecodedEye& eye) {
  if (flags & (left ? layout::kFlagLeftGazeDirection : layout::kFlagRightGazeDirection))
    eye.gazeDirection = GetDirection(b, left ? layout::kLeftGazeDirection : layout::kRightGazeDirection);
  if (flags & (left ? layout::kFlagLeftGazePoint : layout::kFlagRightGazePoint))
    eye.gazePoint = GetVector(b, left ? layout::kLeftGazePoint : layout::kRightGazePoint, layout::kGazePointScale);
  if (flags & (left ? layout::kFlagLeftPupil : layout::kFlagRightPupil))
    eye.pupilMm = Unsigned16(b, left ? layout::kLeftPupil : layout::kRightPupil) / 100.0;
  if (flags & (left ? layout::kFlagLeftOpenness : layout::kFlagRightOpenness))
    eye.openness = b[left ? layout::kLeftOpenness : layout::kRightOpenness] / 255.0;
}

}  // namespace

int EncodeTelemetryRecord(const TelemetrySample& sample, TelemetryRecordBytes b) {
  std::fill(b.begin(), b.end(), std::uint8_t{0});
  Encoders::PutTimeOffset(b, sample.timeUs, sample.firstRecordUs);
  int flags = 0;
  // The position bytes may stay written when the rotation is refused; the flag tells readers
  // to ignore them.
  if (sample.head && Encoders::PutVector(b, layout::kHeadPosition, sample.head->position, layout::kHeadPositionScale) &&
      Encoders::PutQuaternion(b, layout::kHeadRotation, sample.head->rotation, flags))
    flags |= layout::kFlagHeadPose;
  PutEye(sample.left, b, flags, true);
  PutEye(sample.right, b, flags, false);
  if (sample.combinedGazeDirection && Encoders::PutDirection(b, layout::kCombinedGazeDirection, *sample.combinedGazeDirection))
    flags |= layout::kFlagCombinedGazeDirection;
  if (sample.combinedGazePoint &&
      Encoders::PutVector(b, layout::kCombinedGazePoint, *sample.combinedGazePoint, layout::kGazePointScale))
    flags |= layout::kFlagCombinedGazePoint;
  Encoders::Put16(b, layout::kReservedA, layout::kReservedValue);
  Encoders::Put16(b, layout::kReservedB, layout::kReservedValue);
  if (sample.proximity == 1) flags |= layout::kFlagProximity1;
  if (sample.proximity == 0) flags |= layout::kFlagProximity0;
  if (sample.ticksSkipped) flags |= layout::kFlagTicksSkipped;
  Encoders::Put16(b, layout::kFlags, flags);
  return flags;
}

DecodedTelemetryRecord DecodeTelemetryRecord(ConstTelemetryRecordBytes b, std::int64_t firstRecordUs) {
  DecodedTelemetryRecord r;
  r.timeUs = firstRecordUs + static_cast<std::int64_t>(Unsigned16(b, layout::kTimeOffset)) *
                                 static_cast<std::int64_t>(layout::kTimeOffsetUnitUs);
  r.flags = Unsigned16(b, layout::kFlags);
  if (r.flags & layout::kFlagHeadPose) {
    r.headPosition = GetVector(b, layout::kHeadPosition, layout::kHeadPositionScale);
    r.headRotation = GetQuaternion(b, layout::kHeadRotation,
                                   (r.flags & layout::kRotationIndexMask) >> layout::kRotationIndexShift);
  }
  GetEye(b, r.flags, true, r.left);
  GetEye(b, r.flags, false, r.right);
  if (r.flags & layout::kFlagCombinedGazeDirection) r.combinedGazeDirection = GetDirection(b, layout::kCombinedGazeDirection);
  if (r.flags & layout::kFlagCombinedGazePoint)
    r.combinedGazePoint = GetVector(b, layout::kCombinedGazePoint, layout::kGazePointScale);
  if (r.flags & layout::kFlagProximity0) r.proximity = 0;
  if (r.flags & layout::kFlagProximity1) r.proximity = 1;
  r.ticksSkipped = (r.flags & layout::kFlagTicksSkipped) != 0;
  return r;
}

}  // namespace vantrel
