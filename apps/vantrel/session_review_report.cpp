#include "session_review_report.hpp"

#include <fmt/format.h>

#include <fstream>

#include "report/review_report.hpp"
#include "report/session.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace vantrel::app {

std::filesystem::path ShippedReviewReport(const std::filesystem::path& hostAssets, const std::string& language) {
  std::error_code ec;
  const auto own = hostAssets / ("training_report_" + language + ".json");
  if (language.find_first_of("/.") == std::string::npos && std::filesystem::is_regular_file(own, ec)) return own;
  return hostAssets / "training_report.json";
}

std::function<std::optional<std::string>(const std::filesystem::path&)> SessionReviewReportBuilder(
    const std::filesystem::path& hostAssets, const std::string& language) {
  return [wordingFile = ShippedReviewReport(hostAssets, language)](
             const std::filesystem::path& dataDirectory) -> std::optional<std::string> {
    try {
      const report::Session session = report::LoadSession(dataDirectory);
      if (session.relay.status.empty()) return std::nullopt;
      const auto wording = vorn::ReadTextFile(wordingFile);
      if (!wording) throw std::runtime_error("cannot read " + wordingFile.string());
      std::string built = report::SessionReviewReport(session, *wording);
      const auto kept = dataDirectory / "report" / "training-summary.json";
      std::error_code ec;
      std::filesystem::create_directories(kept.parent_path(), ec);
      if (!(std::ofstream(kept, std::ios::binary) << built << '\n'))
        fmt::print(stderr, "run: the training summary is not kept: cannot write {}\n", kept.string());
      return built;
    } catch (const std::exception& e) {
      // The card then shows its own report saying there is no data: never a sample's figures.
      fmt::print(stderr, "run: the training summary could not be built from the session: {}\n", e.what());
      return std::string();
    }
  };
}

}  // namespace vantrel::app
