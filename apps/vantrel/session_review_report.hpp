#pragma once
// The training summary the desktop host answers with when the run is given no report file:
// built from the run's own session so far (report::SessionReviewReport), in the wording of the
// shipped report of the interface language (assets/host/training_report_LANG.json), and kept as
// DATA/report/training-summary.json. A language without a report of its own gets the English
// one with its texts translated through the interface's catalogue, so one session does not
// switch language at its summary and each translation has one home. A session without a relay
// recording (a scene without a relay client, like the review preview) keeps the shipped
// sample; one that cannot be read gets the card's own default report.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantrel::app {

// `hostAssets` is the host folder of the application's assets; the catalogue is theirs.
std::function<std::optional<std::string>(const std::filesystem::path& dataDirectory)> SessionReviewReportBuilder(
    const std::filesystem::path& hostAssets, const std::string& language);

// The shipped report of `language` in `hostAssets`: its own, else the English one.
std::filesystem::path ShippedReviewReport(const std::filesystem::path& hostAssets, const std::string& language);

}  // namespace vantrel::app
