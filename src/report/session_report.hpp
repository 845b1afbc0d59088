#pragma once
// The session report for the person who ran the session: a self-contained HTML page (its
// figures as inline SVG, no fonts, scripts or pictures fetched from anywhere) and the same as a
// PDF, both drawn with cairo. docs/session-report.md describes every section.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "report/analysis.hpp"
#include "report/session.hpp"

namespace vantrel::report {

class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The summary table's rows: label, value ("–" where the session has no such figure).
std::vector<std::pair<std::string, std::string>> SummaryRows(const Session& session, const Analysis& analysis);

std::string SessionReportHtml(const Session& session, const Analysis& analysis);
// Throws ReportError when the file cannot be written.
void WriteSessionReportHtml(const Session& session, const Analysis& analysis, const std::filesystem::path& file);
void WriteSessionReportPdf(const Session& session, const Analysis& analysis, const std::filesystem::path& file);

}  // namespace vantrel::report
