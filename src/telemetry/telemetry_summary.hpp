#pragma once
// A stream at a glance: its packets by kind, records, skipped ticks, the shares of records
// with a gaze and with a pupil, and the record rate. Packets are added in file order.
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "telemetry/telemetry_table.hpp"

namespace vantrel {

class TelemetrySummary {
 public:
  void Add(const TelemetryPacketView& packet);
  // Problems the file reader reported, for the summary's last line.
  void CountFileProblems(std::int64_t problems) { fileProblems_ = problems; }

  std::int64_t packets() const { return packets_; }
  std::int64_t records() const { return records_; }
  std::int64_t skippedTicks() const { return skippedTicks_; }
  // Shares of the records, absent without records.
  std::optional<double> validGazeShare() const;
  std::optional<double> validPupilShare() const;
  // Records per second between consecutive records, the gaps across a pause left out: 60 for
  // a stream without skipped ticks. Absent with fewer than two records.
  std::optional<double> recordsPerSecond() const;

  // Aligned "name  value" lines, or one JSON object with --format jsonl.
  void Write(std::ostream& out, TelemetryTableFormat format) const;

 private:
  std::int64_t packets_ = 0;
  std::map<std::string, std::int64_t> kinds_;
  std::int64_t unreadableContexts_ = 0;
  std::int64_t records_ = 0;
  std::int64_t skippedTicks_ = 0;
  std::int64_t validGaze_ = 0;
  std::int64_t validPupil_ = 0;
  std::int64_t gaps_ = 0;
  std::int64_t gapUs_ = 0;
  std::optional<std::int64_t> lastRecordUs_;  // reset by a pause
  std::int64_t fileProblems_ = 0;
};

}  // namespace vantrel
