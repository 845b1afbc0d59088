#pragma once
// The training summary the desktop host answers with when the run is given no report file:
// built from the run's own session so far (report::SessionReviewReport), in the wording of the
// shipped report of the interface language (assets/host/training_report_LANG.json, English
// where there is none), and kept as DATA/report/training-summary.json. A session without a
// relay recording (a scene without a relay client, like the review preview) keeps the shipped
// sample; one that cannot be read gets the card's own default report.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantrel::app {

std::function<std::optional<std::string>(const std::filesystem::path& dataDirectory)> SessionReviewReportBuilder(
    const std::filesystem::path& hostAssets, const std::string& language);

// The shipped report of `language` in `hostAssets`: its own, else the English one.
std::filesystem::path ShippedReviewReport(const std::filesystem::path& hostAssets, const std::string& language);

}  // namespace vantrel::app
