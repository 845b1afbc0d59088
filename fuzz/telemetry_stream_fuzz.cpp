// A telemetry stream file of arbitrary bytes through the reader, the table writer and the
// summary, as `vantrel telemetry decode` runs them: they must report damage, never crash,
// and only deliver packets that lie inside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/telemetry_file.hpp"
#include "telemetry/telemetry_summary.hpp"
#include "telemetry/telemetry_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("telemetry-stream-fuzz-" + std::to_string(::getpid()) + ".vtlm");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    desktop::TelemetryFileReader reader(path);
    std::ostringstream table, packets, diagnostics, summaryText;
    vantrel::TelemetryTableWriter records(table, diagnostics, vantrel::TelemetryTableFormat::Csv,
                                          vantrel::TelemetryTableRows::Records);
    vantrel::TelemetryTableWriter rows(packets, diagnostics, vantrel::TelemetryTableFormat::JsonLines,
                                       vantrel::TelemetryTableRows::Packets);
    vantrel::TelemetrySummary summary;
    desktop::TelemetryPacket packet;
    std::int64_t number = 0;
    while (reader.Next(packet)) {
      if (packet.fileOffset + 24 + packet.records.size() + packet.contextJson.size() > size) std::abort();
      const vantrel::TelemetryPacketView view{packet.firstRecordUs, packet.recordCount, packet.records,
                                              packet.contextJson};
      records.WritePacket(++number, view);
      rows.WritePacket(number, view);
      summary.Add(view);
    }
    summary.Write(summaryText, vantrel::TelemetryTableFormat::JsonLines);
  } catch (const desktop::TelemetryFileError&) {
    // Not a stream file at all: the decoder says so and stops.
  }
  return 0;
}
