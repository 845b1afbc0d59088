// `vantrel telemetry decode FILE`: a telemetry stream file of the desktop host as a table, one
// row per record joined with its packet's context (or one per packet with --packets), CSV or
// JSON lines; or, with --summary, the stream at a glance. Problems in the file go to stderr;
// every packet that can be read is still used.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "command.hpp"
#include "desktop/telemetry_file.hpp"
#include "telemetry/telemetry_summary.hpp"
#include "telemetry/telemetry_table.hpp"

namespace vantrel::app {
namespace {

struct DecodeOptions {
  std::string file;
  std::string format = "csv";
  bool packets = false;
  bool summary = false;
  std::string output;  // empty: standard output
};

int Decode(const DecodeOptions& options) {
  std::ofstream file;
  if (!options.output.empty()) {
    file.open(options.output, std::ios::binary | std::ios::trunc);
    if (!file) {
      fmt::print(stderr, "telemetry decode: cannot write {}\n", options.output);
      return kExitFailure;
    }
  }
  std::ostream& out = options.output.empty() ? std::cout : file;
  const TelemetryTableFormat format =
      options.format == "jsonl" ? TelemetryTableFormat::JsonLines : TelemetryTableFormat::Csv;
  try {
    desktop::TelemetryFileReader reader(options.file);
    std::optional<TelemetryTableWriter> table;
    if (!options.summary)
      table.emplace(out, std::cerr, format, options.packets ? TelemetryTableRows::Packets : TelemetryTableRows::Records);
    TelemetrySummary summary;
    desktop::TelemetryPacket packet;
    std::int64_t number = 0;
    size_t reported = 0;
    auto reportProblems = [&] {
      for (; reported < reader.problems().size(); ++reported)
        fmt::print(stderr, "{}: {}\n", options.file, reader.problems()[reported].message);
    };
    while (reader.Next(packet)) {
      reportProblems();
      const TelemetryPacketView view{packet.firstRecordUs, packet.recordCount, packet.records, packet.contextJson};
      if (table)
        table->WritePacket(++number, view);
      else
        summary.Add(view);
    }
    reportProblems();
    if (!table) {
      summary.CountFileProblems(static_cast<std::int64_t>(reader.problems().size()));
      summary.Write(out, format);
    }
  } catch (const desktop::TelemetryFileError& e) {
    fmt::print(stderr, "telemetry decode: {}\n", e.what());
    return kExitFailure;
  }
  out.flush();
  if (!out) {
    fmt::print(stderr, "telemetry decode: writing the table failed\n");
    return kExitFailure;
  }
  return kExitOk;
}

const CommandRegistration registration("telemetry", [](CLI::App& parent, int& exitCode) {
  auto* telemetry = parent.add_subcommand("telemetry", "Work with recorded headset telemetry");
  telemetry->require_subcommand(1);
  auto* decode = telemetry->add_subcommand(
      "decode", "Decode a telemetry stream file into a table: one row per record with its packet's context (CSV with a "
                "header line, or JSON lines); fields that were not recorded are empty");
  static DecodeOptions options;
  decode->add_option("FILE", options.file, "Telemetry stream file (telemetry/stream-<handle>.vtlm)")
      ->required()
      ->check(CLI::ExistingFile);
  decode->add_option("--format", options.format, "Output format: csv or jsonl")
      ->capture_default_str()
      ->check(CLI::IsMember({"csv", "jsonl"}));
  auto* packets =
      decode->add_flag("--packets", options.packets, "One row per packet with its context fields instead of per record");
  decode
      ->add_flag("--summary", options.summary,
                 "The stream at a glance instead of a table: packets, records, skipped ticks, valid-gaze and "
                 "valid-pupil shares, records per second (one JSON object with --format jsonl)")
      ->excludes(packets);
  decode->add_option("-o,--output", options.output, "Write the table to this file instead of standard output");
  decode->callback([&exitCode] { exitCode = Decode(options); });
});

}  // namespace
}  // namespace vantrel::app
