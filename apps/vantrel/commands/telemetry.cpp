// `vantrel telemetry decode FILE`: a telemetry stream file of the desktop host as a table, one
// row per record (or per packet with --packets), CSV or JSON lines. Problems in the file go to
// stderr; every packet that can be read is still written.
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "command.hpp"
#include "desktop/telemetry_file.hpp"
#include "telemetry/telemetry_table.hpp"

namespace vantrel::app {
namespace {

struct DecodeOptions {
  std::string file;
  std::string format = "csv";
  bool packets = false;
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
  try {
    desktop::TelemetryFileReader reader(options.file);
    TelemetryTableWriter writer(out, std::cerr,
                                options.format == "jsonl" ? TelemetryTableFormat::JsonLines : TelemetryTableFormat::Csv,
                                options.packets ? TelemetryTableRows::Packets : TelemetryTableRows::Records);
    desktop::TelemetryPacket packet;
    std::int64_t number = 0;
    size_t reported = 0;
    auto reportProblems = [&] {
      for (; reported < reader.problems().size(); ++reported)
        fmt::print(stderr, "{}: {}\n", options.file, reader.problems()[reported].message);
    };
    while (reader.Next(packet)) {
      reportProblems();
      writer.WritePacket(++number, {packet.firstRecordUs, packet.recordCount, packet.records, packet.contextJson});
    }
    reportProblems();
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
      "decode", "Decode a telemetry stream file into a table: one row per record (CSV with a header line, or JSON "
                "lines); fields that were not recorded are empty");
  static DecodeOptions options;
  decode->add_option("FILE", options.file, "Telemetry stream file (telemetry/stream-<handle>.vtlm)")
      ->required()
      ->check(CLI::ExistingFile);
  decode->add_option("--format", options.format, "Output format: csv or jsonl")
      ->capture_default_str()
      ->check(CLI::IsMember({"csv", "jsonl"}));
  decode->add_flag("--packets", options.packets, "One row per packet with its context fields instead of per record");
  decode->add_option("-o,--output", options.output, "Write the table to this file instead of standard output");
  decode->callback([&exitCode] { exitCode = Decode(options); });
});

}  // namespace
}  // namespace vantrel::app
