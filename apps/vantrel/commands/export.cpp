// `vantrel export --format xdf|edf|csv|rr DATA_DIR`: a run's session in files research tools open
// directly, plus the beat intervals as a plain RR file (docs/session-report.md).
#include <fmt/format.h>

#include "command.hpp"
#include "report/analysis.hpp"
#include "report/export_streams.hpp"
#include "report/session.hpp"

namespace vantrel::app {
namespace {

struct ExportOptions {
  std::string format;
  std::string dataDir;
  std::string output;
  int session = 0;
};

int Export(const ExportOptions& o) {
  try {
    const report::Session session =
        report::LoadSession(o.dataDir, o.session > 0 ? std::optional<int>(o.session) : std::nullopt);
    const report::ExportData data = report::BuildExportData(session, report::Analyse(session));
    const std::filesystem::path folder =
        o.output.empty() ? std::filesystem::path(o.dataDir) / "export" : std::filesystem::path(o.output);
    std::filesystem::create_directories(folder);
    const std::string stem = session.sessionsInDirectory > 1 ? fmt::format("session-{}", session.number) : "session";
    std::vector<std::filesystem::path> written;
    if (o.format == "xdf") {
      written.push_back(folder / (stem + ".xdf"));
      report::WriteXdf(data, written.back());
    } else if (o.format == "edf") {
      written.push_back(folder / (stem + ".edf"));
      report::WriteEdf(data, written.back());
    } else if (o.format == "csv") {
      const auto tables = folder / (stem + "-csv");
      std::filesystem::create_directories(tables);
      written = report::WriteCsv(data, tables);
    }
    // The intervals go with every format: HRV programs import them as they are.
    written.push_back(folder / (stem + "-rr.txt"));
    report::WriteRr(data, written.back());
    for (const auto& problem : session.problems) fmt::print(stderr, "export: {}\n", problem);
    for (const auto& file : written) fmt::print("{}\n", file.string());
  } catch (const std::runtime_error& e) {
    // No session, a file that cannot be read or written (SessionError, ExportError, filesystem errors).
    fmt::print(stderr, "export: {}\n", e.what());
    return kExitFailure;
  }
  return kExitOk;
}

const CommandRegistration registration("export", [](CLI::App& parent, int& exitCode) {
  static ExportOptions o;
  auto* cmd = parent.add_subcommand("export", "Export a run's session for research tools (XDF, EDF+, CSV) with its RR intervals");
  cmd->add_option("--format", o.format, "xdf, edf, csv, or rr (the RR file alone)")
      ->required()
      ->check(CLI::IsMember({"xdf", "edf", "csv", "rr"}));
  cmd->add_option("data-dir", o.dataDir, "The run's data directory")->required()->check(CLI::ExistingDirectory);
  cmd->add_option("-o,--output", o.output, "Folder for the files (default: DATA_DIR/export)");
  cmd->add_option("--session", o.session, "Which session of the directory, from 1 (default: the last one)")
      ->check(CLI::PositiveNumber);
  cmd->footer("Prints the paths of the files written. Every format also writes NAME-rr.txt: one beat-to-beat interval "
              "in milliseconds per line.");
  cmd->callback([&exitCode] { exitCode = Export(o); });
});

}  // namespace
}  // namespace vantrel::app
