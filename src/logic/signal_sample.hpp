#pragma once
// One reading of an input source, independent of the relay's records.
#include <cstdint>
#include <string>

namespace vantrel::quest::signals {

struct SignalSample {
  std::int64_t TimestampUnixMs = 0;  // capture time, Unix epoch milliseconds (UTC)
  float Hr = 0;                      // beats per minute
  float Hrv = 0;                     // heart-rate variability, source units
  float Gsr = 0;                     // skin response, source raw units
  float Breathing = 0;               // breathing regularity, nominally 0..1
  float CalmScore = 0;               // the source's own calm estimate, nominally 0..1
  std::string SourceId;

  // Resting values that normalise to roughly neutral scores.
  static SignalSample SafeDefault(std::string sourceId) {
    return {0, 70.0f, 40.0f, 450.0f, 0.5f, 0.5f, std::move(sourceId)};
  }
};

}  // namespace vantrel::quest::signals
