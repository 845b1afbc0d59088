// One packet to the host: the records since the last one, and the context they were taken in.
#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "telemetry/base64.hpp"
#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel {

void PicoHeadsetTelemetry::Flush(std::string_view kind) {
  if (stream == 0) return;
  Context& context = *packetContext;
  context.Reset();
  context.kind = kind;
  context.skippedTicks = skipped;
  context.trackingState = trackingState;
  context.quality = quality;
  context.proximity = proximity;
  context.eyeSupported = eyeSupported;
  context.eyeReadSucceeded = eyeReadSucceeded;
  if (eyeReadSucceeded) {
    context.leftEyeStatus = eyes.leftEyePoseStatus;
    context.rightEyeStatus = eyes.rightEyePoseStatus;
    context.combinedEyeStatus = eyes.combinedEyePoseStatus;
  }
  if (TelemetrySource* source = Movie()) source->FillTelemetryContext(context);
  Base64Encode(std::span(aoi).first(2 * static_cast<size_t>(count)), context.aoiAndBreathing);
  context.luminanceValid = lumaValid;
  context.luma8x8 = lumaGrid;
  context.lumaCapturedUs = lumaTime;

  context.ToJson(packetJson);
  activity->submitPicoTelemetry(stream, std::span(records).first(static_cast<size_t>(count) * RecordBytes),
                                count > 0 ? t0 : Us(), count, packetJson);

  if ((Us() / 1'000'000) % 5 == 0) {
    std::array<char, 128> line;  // formatted in place: a packet allocates nothing
    const auto end = fmt::format_to_n(line.data(), line.size(),
                                      "[PicoTelemetry] Samples={} validGaze={} validPupil={} skipped={}", count,
                                      eyeFrames, pupilFrames, skipped);
    engine().console().Log(std::string_view(line.data(), std::min(end.size, line.size())));
  }
  count = skipped = eyeFrames = pupilFrames = 0;
  aoi.fill(0);
  // The grid of the "end" packet would only be dropped: recording is over once it is sent.
  if (kind != "end") CaptureLuminance();
}

}  // namespace vantrel
