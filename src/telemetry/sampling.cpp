// The per-frame sampling step: the status poll, the 60 Hz tick grid, packet boundaries and
// one record per tick.
#include <cmath>

#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_record.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"

namespace vantrel {
namespace {

namespace layout = telemetry_record;
constexpr double kTick = 1.0 / 60;
constexpr std::int64_t kPacketSpanUs = 1'000'000;

// One eye's fields, each only under its pose status bit.
TelemetryEyeSample EyeFields(int status, const vorn::Vector3& direction, const vorn::Vector3& point, float pupil,
                             float openness) {
  TelemetryEyeSample eye;
  if (status & xr::kGazeVectorValid) eye.gazeDirection = direction;
  if (status & xr::kGazePointValid) eye.gazePoint = point;
  if (status & xr::kEyePupilDilationValid) eye.pupil = pupil;
  if (status & xr::kEyeOpennessValid) eye.openness = openness;
  return eye;
}

}  // namespace

void PicoHeadsetTelemetry::Sample() {
  if (stream == 0 || finished || paused || !head) return;
  const std::int64_t now = Us();
  const double s = static_cast<double>(now) / 1e6;
  const xr::Headset* headset = engine().services().Get<xr::Headset>();

  if (s >= nextStatus) {
    nextStatus = s + 1;
    if (!activity->isPicoTelemetryRunning(stream)) {
      Finish();
      return;
    }
    if (headset) {
      trackingState = headset->TrackingState();
      quality = headset->SixDofQualityStatus();
    }
  }

  if (s < nextTick) return;
  if (s - nextTick > kTick) {
    // A late frame: whole ticks missed are counted, and the grid moves past them.
    const auto missed = static_cast<std::int32_t>((s - nextTick) * 60);
    skipped += missed;
    nextTick += missed / 60.0;
  }
  nextTick += kTick;

  // Counted before the boundary, so a skip that opens a packet is reported in the one just sent.
  if (count > 0 && (count == MaxPacketRecords || now - t0 >= kPacketSpanUs)) Flush("samples");
  if (count == 0) t0 = now;
  Record(now, headset);
}

void PicoHeadsetTelemetry::Record(std::int64_t now, const xr::Headset* headset) {
  proximity = headset ? headset->ProximityStatus() : -1;
  eyeReadSucceeded = eyeSupported && headset && headset->GetEyeTrackingData(eyes);

  TelemetrySample sample;
  sample.timeUs = now;
  sample.firstRecordUs = t0;
  const vorn::Node& viewer = *head;
  if ((quality & 3) == 3) sample.head = TelemetryPose{viewer.position(), viewer.rotation()};
  if (eyeReadSucceeded) {
    sample.left = EyeFields(eyes.leftEyePoseStatus, eyes.leftEyeGazeVector, eyes.leftEyeGazePoint,
                            eyes.leftEyePupilDilation, eyes.leftEyeOpenness);
    sample.right = EyeFields(eyes.rightEyePoseStatus, eyes.rightEyeGazeVector, eyes.rightEyeGazePoint,
                             eyes.rightEyePupilDilation, eyes.rightEyeOpenness);
    if (eyes.combinedEyePoseStatus & xr::kGazeVectorValid) sample.combinedGazeDirection = eyes.combinedEyeGazeVector;
    if (eyes.combinedEyePoseStatus & xr::kGazePointValid) sample.combinedGazePoint = eyes.combinedEyeGazePoint;
  }
  sample.proximity = proximity;
  sample.ticksSkipped = skipped > 0;
  const std::span<std::uint8_t, RecordBytes> record(records.data() + static_cast<size_t>(count) * RecordBytes,
                                                    RecordBytes);
  const int flags = EncodeTelemetryRecord(sample, record);

  if (flags & layout::kFlagCombinedGazeDirection) ++eyeFrames;
  if (flags & (layout::kFlagLeftPupil | layout::kFlagRightPupil)) ++pupilFrames;
  TelemetrySource* source = Movie();
  constexpr int kCombinedRay = layout::kFlagCombinedGazeDirection | layout::kFlagCombinedGazePoint;
  if ((flags & kCombinedRay) == kCombinedRay && source) {
    // The eye tracker's ray is in the head's frame; the targets are in the world.
    const vorn::Vector3 origin = viewer.TransformPoint(eyes.combinedEyeGazePoint);
    const vorn::Vector3 direction = viewer.rotation() * vorn::math::Normalized(eyes.combinedEyeGazeVector);
    aoi[2 * count] = static_cast<std::uint8_t>(source->TelemetryTargets(origin, direction) | layout::kAoiEvaluated);
  }
  aoi[2 * count + 1] = source ? BreathingPhaseByte(source->TelemetryBreathingPhase())
                              : static_cast<std::uint8_t>(layout::kBreathingPhaseNone);
  ++count;
}

}  // namespace vantrel
