#include "session_review_report.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <fstream>
#include <string_view>

#include "report/review_report.hpp"
#include "report/session.hpp"
#include "text/catalog.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/json_writer.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace vantrel::app {
namespace {

namespace json = boost::json;
using pico::PicoLocalization;

std::optional<std::filesystem::path> OwnReviewReport(const std::filesystem::path& hostAssets,
                                                     const std::string& language) {
  std::error_code ec;
  const auto own = hostAssets / ("training_report_" + language + ".json");
  if (language.find_first_of("/.") == std::string::npos && std::filesystem::is_regular_file(own, ec)) return own;
  return std::nullopt;
}

// The catalogue's `language` text for `english`, or nothing when it has none.
std::optional<std::string> CatalogText(const PicoLocalization::Catalog& catalog, std::string_view language,
                                       std::string_view english) {
  for (const PicoLocalization::Entry& entry : catalog.entries) {
    if (entry.en != english) continue;
    const std::string& text = PicoLocalization::Translation(entry, language);
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

void Translate(json::object& object, std::string_view key, const PicoLocalization::Catalog& catalog,
               std::string_view language) {
  json::value* value = object.if_contains(key);
  if (!value || !value->is_string()) return;
  if (auto text = CatalogText(catalog, language, value->as_string())) *value = *text;
}

// The English report with the texts the card shows in `language`; the figures stay as they are.
std::string TranslatedWording(std::string_view english, const PicoLocalization::Catalog& catalog,
                              std::string_view language) {
  json::error_code ec;
  json::value report = json::parse(english, ec);
  if (ec || !report.is_object()) throw std::runtime_error("the English report is not a JSON object");
  for (std::string_view key : {"title", "scoreLabel", "noScore", "baselineLabel", "trainingLabel", "next", "done", "footer"})
    Translate(report.as_object(), key, catalog, language);
  if (json::array* pages = report.as_object()["pages"].if_array())
    for (json::value& page : *pages) {
      if (!page.is_object()) continue;
      Translate(page.as_object(), "title", catalog, language);
      Translate(page.as_object(), "note", catalog, language);
      if (json::array* rows = page.as_object()["rows"].if_array())
        for (json::value& row : *rows)
          if (row.is_object()) Translate(row.as_object(), "label", catalog, language);
    }
  return vorn::JsonText(report);
}

std::string ReadReport(const std::filesystem::path& file) {
  auto text = vorn::ReadTextFile(file);
  if (!text) throw std::runtime_error("cannot read " + file.string());
  return std::move(*text);
}

// The report whose wording the summary takes: the language's own, else the English one
// translated through the catalogue (left English where the catalogue cannot be read).
std::string ReviewWording(const std::filesystem::path& hostAssets, const std::string& language) {
  if (const auto own = OwnReviewReport(hostAssets, language)) return ReadReport(*own);
  std::string english = ReadReport(hostAssets / "training_report.json");
  if (language == "en") return english;
  const auto catalogFile = hostAssets.parent_path() / (std::string(PicoLocalization::kCatalogResource) + ".json");
  const auto catalogText = vorn::ReadTextFile(catalogFile);
  const pico::CatalogReading catalog = catalogText ? pico::ReadCatalog(*catalogText) : pico::CatalogReading{};
  if (!catalogText || catalog.unusable) {
    fmt::print(stderr, "run: the training summary stays in English: cannot read the catalogue {}\n", catalogFile.string());
    return english;
  }
  return TranslatedWording(english, catalog.catalog, language);
}

}  // namespace

std::filesystem::path ShippedReviewReport(const std::filesystem::path& hostAssets, const std::string& language) {
  return OwnReviewReport(hostAssets, language).value_or(hostAssets / "training_report.json");
}

std::function<std::optional<std::string>(const std::filesystem::path&)> SessionReviewReportBuilder(
    const std::filesystem::path& hostAssets, const std::string& language) {
  return [hostAssets, language](const std::filesystem::path& dataDirectory) -> std::optional<std::string> {
    try {
      const report::Session session = report::LoadSession(dataDirectory);
      if (session.relay.status.empty()) return std::nullopt;
      std::string built = report::SessionReviewReport(session, ReviewWording(hostAssets, language));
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
