#pragma once
// Turns telemetry packets into a table a researcher can open: one row per record (or per
// packet with its context), as CSV with a header line or as JSON lines. A field that was not
// written is an empty cell (null in JSON), never 0. Damaged input is reported on the
// diagnostics stream with its packet number, and everything still readable is written.
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

namespace vantrel {

enum class TelemetryTableFormat { Csv, JsonLines };
enum class TelemetryTableRows { Records, Packets };

struct TelemetryPacketView {
  std::int64_t firstRecordUs = 0;
  std::int32_t count = 0;
  std::span<const std::uint8_t> records;  // count x 56 bytes
  std::string_view contextJson;
};

class TelemetryTableWriter {
 public:
  // Writes the CSV header line at once, so even a file without packets gives a table.
  TelemetryTableWriter(std::ostream& out, std::ostream& diagnostics, TelemetryTableFormat format,
                       TelemetryTableRows rows);
  // `packetNumber` counts packets in the file from 1.
  void WritePacket(std::int64_t packetNumber, const TelemetryPacketView& packet);

 private:
  std::ostream& out_;
  std::ostream& diagnostics_;
  TelemetryTableFormat format_;
  TelemetryTableRows rows_;
};

}  // namespace vantrel
