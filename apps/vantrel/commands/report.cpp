// `vantrel report DATA_DIR`: the session report of a run's data directory, as a self-contained
// HTML page and a PDF (docs/session-report.md).
#include <fmt/format.h>

#include "command.hpp"
#include "report/analysis.hpp"
#include "report/session.hpp"
#include "report/session_report.hpp"

namespace vantrel::app {
namespace {

struct ReportOptions {
  std::string dataDir;
  std::string output;
  int session = 0;
};

int WriteReport(const ReportOptions& o) {
  try {
    const report::Session session =
        report::LoadSession(o.dataDir, o.session > 0 ? std::optional<int>(o.session) : std::nullopt);
    const report::Analysis analysis = report::Analyse(session);
    const std::filesystem::path folder = o.output.empty() ? std::filesystem::path(o.dataDir) / "report" : std::filesystem::path(o.output);
    std::filesystem::create_directories(folder);
    const std::string stem = session.sessionsInDirectory > 1 ? fmt::format("session-{}", session.number) : "session";
    const auto html = folder / (stem + ".html");
    const auto pdf = folder / (stem + ".pdf");
    report::WriteSessionReportHtml(session, analysis, html);
    report::WriteSessionReportPdf(session, analysis, pdf);
    for (const auto& problem : session.problems) fmt::print(stderr, "report: {}\n", problem);
    fmt::print("{}\n{}\n", html.string(), pdf.string());
  } catch (const std::runtime_error& e) {
    // No session, a file that cannot be read or written (SessionError, ReportError, filesystem errors).
    fmt::print(stderr, "report: {}\n", e.what());
    return kExitFailure;
  }
  return kExitOk;
}

const CommandRegistration registration("report", [](CLI::App& parent, int& exitCode) {
  static ReportOptions o;
  auto* cmd = parent.add_subcommand("report", "Write the session report of a run's data directory as HTML and PDF");
  cmd->add_option("data-dir", o.dataDir, "The run's data directory")->required()->check(CLI::ExistingDirectory);
  cmd->add_option("-o,--output", o.output, "Folder for the report (default: DATA_DIR/report)");
  cmd->add_option("--session", o.session, "Which session of the directory, from 1 (default: the last one)")
      ->check(CLI::PositiveNumber);
  cmd->footer("Prints the paths of the HTML page and the PDF. The page needs no network to be viewed.");
  cmd->callback([&exitCode] { exitCode = WriteReport(o); });
});

}  // namespace
}  // namespace vantrel::app
