// The training summary built from the session: known answers for a session whose figures are
// known, the wording of every shipped report, read back by the review card's own reader; and
// the program answering the summary with its own run's figures, in the interface's language.
#include "report/review_report.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "../support/host_events.hpp"
#include "report/session.hpp"
#include "review/report_reading.hpp"
#include "session_fixture.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace {

namespace json = boost::json;
using vantrel::report::LoadSession;
using vantrel::report::SessionReviewReport;
using vantrel::report::testing::FixtureOptions;
using vantrel::report::testing::SessionFixture;

std::string Asset(const std::string& name) { return *vorn::ReadTextFile(std::string(VANTREL_ASSETS_DIR) + "/host/" + name); }

double Number(const json::value& text) { return std::stod(std::string(text.as_string())); }

json::object Built(const SessionFixture& fixture, const std::string& wording) {
  const std::string built = SessionReviewReport(LoadSession(fixture.path()), wording);
  // The card reads it as the host's answer, without a problem.
  EXPECT_EQ(vantrel::pico::ReadReport(built).problems, std::vector<std::string>{});
  return json::parse(built).as_object();
}

TEST(SessionReviewReport, ComparesTheFirstMinuteWithTheRest) {
  FixtureOptions options;  // 240 s at 60 bpm swinging by 5, LF/HF 2 in the first third, 6 in the last
  const SessionFixture fixture(options);
  const json::object report = Built(fixture, Asset("training_report.json"));
  EXPECT_EQ(report.at("score"), -1);
  const auto& pages = report.at("pages").as_array();
  ASSERT_EQ(pages.size(), 1u);
  const auto& page = pages[0].as_object();
  EXPECT_EQ(page.at("title"), "Heart");
  EXPECT_EQ(page.at("note"), "Baseline: 0:00-1:00 · Training: 1:00-4:00");
  const auto& rows = page.at("rows").as_array();
  ASSERT_EQ(rows.size(), 4u);
  const auto row = [&](std::size_t i) { return rows[i].as_object(); };
  EXPECT_EQ(row(0).at("label"), "Heart rate");
  EXPECT_NEAR(Number(row(0).at("baseline")), 60, 1);
  EXPECT_NEAR(Number(row(0).at("training")), 60, 1);
  EXPECT_EQ(row(1).at("label"), "Lowest heart rate");
  EXPECT_NEAR(Number(row(1).at("baseline")), 55, 1);
  EXPECT_NEAR(Number(row(1).at("training")), 55, 1);
  EXPECT_TRUE(std::string(row(1).at("training").as_string()).ends_with(" bpm"));

  // RMSSD of the beats in each part, against the intervals themselves.
  const auto rmssd = [&](double from, double to) {
    double sum = 0;
    int n = 0;
    const auto beats = fixture.beats();
    for (std::size_t i = 1; i < beats.size(); ++i)
      if (beats[i - 1].atSeconds >= from && beats[i].atSeconds < to) {
        sum += (beats[i].rrMs - beats[i - 1].rrMs) * (beats[i].rrMs - beats[i - 1].rrMs);
        ++n;
      }
    return std::sqrt(sum / n);
  };
  EXPECT_EQ(row(2).at("label"), "RMSSD");
  EXPECT_NEAR(Number(row(2).at("baseline")), rmssd(0, 60), 1.5);
  EXPECT_NEAR(Number(row(2).at("training")), rmssd(60, 240), 1.5);
  // LF/HF, the relay's: 2 for the whole first minute; after it 2 until 80 s, 4 until 160 s, 6.
  EXPECT_EQ(row(3).at("label"), "LF/HF");
  EXPECT_EQ(row(3).at("baseline"), "2.0");
  EXPECT_NEAR(Number(row(3).at("training")), (20 * 2 + 80 * 4 + 80 * 6) / 180.0, 0.1);
}

TEST(SessionReviewReport, SpeaksTheWordingOfEveryShippedReport) {
  const SessionFixture fixture;
  for (const char* file : {"training_report.json", "training_report_he.json", "training_report_ar.json"}) {
    SCOPED_TRACE(file);
    const json::object wording = json::parse(Asset(file)).as_object();
    const json::object report = Built(fixture, Asset(file));
    for (const char* key : {"title", "scoreLabel", "noScore", "baselineLabel", "trainingLabel", "next", "done"})
      EXPECT_EQ(report.at(key), wording.at(key)) << key;
    EXPECT_NE(report.at("footer"), wording.at("footer"));  // not the sample's "sample report"
    // The rows naming a measure, in their order and words, none with the sample's figures.
    std::vector<json::value> measured;
    for (const auto& row : wording.at("pages").as_array()[0].as_object().at("rows").as_array())
      if (row.as_object().contains("measure")) measured.push_back(row.as_object().at("label"));
    EXPECT_EQ(measured.size(), 4u);
    const auto& rows = report.at("pages").as_array()[0].as_object().at("rows").as_array();
    ASSERT_EQ(rows.size(), measured.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].as_object().at("label"), measured[i]);
      EXPECT_NE(rows[i].as_object().at("baseline"), "78 bpm");
    }
    const std::string note(report.at("pages").as_array()[0].as_object().at("note").as_string());
    EXPECT_NE(note.find(std::string(wording.at("baselineLabel").as_string()) + ": 0:00-1:00"), std::string::npos) << note;
  }
}

TEST(SessionReviewReport, ASessionWithoutSignalsHasNoFigures) {
  FixtureOptions options;
  options.seconds = 30;
  options.outageFrom = 0;
  options.outageTo = 30;  // the relay never sent anything
  const SessionFixture fixture(options);
  const json::object report = Built(fixture, Asset("training_report.json"));
  for (const auto& row : report.at("pages").as_array()[0].as_object().at("rows").as_array()) {
    EXPECT_EQ(row.as_object().at("baseline"), "--");
    EXPECT_EQ(row.as_object().at("training"), "--");
  }
  EXPECT_THROW(SessionReviewReport(LoadSession(fixture.path()), "[1, 2]"), vantrel::report::ReviewTemplateError);
}

// The program, given no report file, answers the summary with its own run's figures against the
// relay simulator, and keeps the report; a scene without a relay keeps the shipped sample.
TEST(SessionReviewReport, IsWhatTheProgramsSummaryShows) {
  TempDir dir;
  const std::string vantrel = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";
  const std::string script =
      "cd " + dir.path().string() + "\n" + vantrel +
      " relay serve --port 0 --seconds 30 >serve.log 2>&1 & server=$!\n"
      "for i in $(seq 200); do url=$(grep -o -m1 'ws://127.0.0.1:[0-9]*/ws' serve.log) && break; sleep 0.05; done\n" +
      vantrel + " run training --real-time --seconds 8 --review-at 6 --no-progress --data-dir data --relay \"$url\" >run.log 2>&1\n"
      "echo $? >code\n" + vantrel + " run review --seconds 1 --no-progress --data-dir preview >preview.log 2>&1\n"
      "kill $server; wait $server\n";
  ASSERT_EQ(std::system(("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str()), 0);
  std::string code;
  std::ifstream(dir / "code") >> code;
  ASSERT_EQ(code, "0") << *vorn::ReadTextFile(dir / "run.log");

  const auto summaryAnswer = [&](const char* data) -> json::value {
    for (const auto& event : vantrel::testing::HostEvents(dir / data / "events.jsonl"))
      if (event.at("event") == "beginTrainingReview") return event.at("report");
    return nullptr;
  };
  EXPECT_EQ(summaryAnswer("data"), "built from the session");
  const json::object report = json::parse(*vorn::ReadTextFile(dir / "data/report/training-summary.json")).as_object();
  const auto& heart = report.at("pages").as_array()[0].as_object().at("rows").as_array()[0].as_object();
  EXPECT_EQ(heart.at("label"), "Heart rate");
  // Within what the relay sent during the run.
  const auto session = LoadSession(dir / "data");
  ASSERT_FALSE(session.relay.heartRate.empty());
  double lowest = 1e9, highest = 0;
  for (const auto& v : session.relay.heartRate) lowest = std::min(lowest, v.value), highest = std::max(highest, v.value);
  EXPECT_GE(Number(heart.at("training")), lowest - 0.5);
  EXPECT_LE(Number(heart.at("training")), highest + 0.5);

  const json::value preview = summaryAnswer("preview");
  ASSERT_TRUE(preview.is_string()) << *vorn::ReadTextFile(dir / "preview.log");
  EXPECT_TRUE(std::string(preview.as_string()).ends_with("assets/host/training_report.json")) << preview;
}

// A language without a report of its own: the program's summary speaks the catalogue's words
// for it, as the rest of the interface does (English, the control, is the shipped report). Only
// abbreviations (no lower-case letter, as "RMSSD") may stay as the English report has them.
class SummaryInCatalogueLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(SummaryInCatalogueLanguage, EveryVisibleTextIsTheCataloguesTranslation) {
  const std::string& language = GetParam();
  std::map<std::string, json::object> catalogue;
  const json::value entries = json::parse(*vorn::ReadTextFile(VANTREL_ASSETS_DIR "/PicoUiCatalog.json")).at("entries");
  for (const auto& entry : entries.as_array())
    catalogue[std::string(entry.as_object().at("en").as_string())] = entry.as_object();
  const auto expected = [&](const json::value& english) -> std::string {
    const std::string text(english.as_string());
    const bool abbreviation = std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::islower(c); });
    if (language == "en" || abbreviation) return text;
    EXPECT_TRUE(catalogue.count(text)) << "the catalogue has no entry for \"" << text << "\"";
    return catalogue.count(text) ? std::string(catalogue[text].at(language).as_string()) : text;
  };

  TempDir dir;
  const std::string command = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel run training --seconds 4 " +
                              "--session-seconds 2 --no-progress --language " + language + " --data-dir " +
                              (dir / "data").string() + " >" + (dir / "run.log").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << *vorn::ReadTextFile(dir / "run.log");
  const auto built = vorn::ReadTextFile(dir / "data/report/training-summary.json");
  ASSERT_TRUE(built) << *vorn::ReadTextFile(dir / "run.log");
  const json::object report = json::parse(*built).as_object();
  const json::object english = json::parse(Asset("training_report.json")).as_object();

  for (const char* key : {"title", "scoreLabel", "noScore", "baselineLabel", "trainingLabel", "next", "done"})
    EXPECT_EQ(report.at(key).as_string(), expected(english.at(key))) << key;
  const auto& page = report.at("pages").as_array()[0].as_object();
  const auto& englishPage = english.at("pages").as_array()[0].as_object();
  EXPECT_EQ(page.at("title").as_string(), expected(englishPage.at("title")));
  std::vector<std::string> labels, expectedLabels;
  for (const auto& row : page.at("rows").as_array()) labels.emplace_back(row.as_object().at("label").as_string());
  for (const auto& row : englishPage.at("rows").as_array())
    if (row.as_object().contains("measure")) expectedLabels.push_back(expected(row.as_object().at("label")));
  EXPECT_EQ(labels, expectedLabels);
  const std::string note(page.at("note").as_string());
  EXPECT_TRUE(note.starts_with(expected(english.at("baselineLabel")) + ": 0:00-")) << note;
  EXPECT_NE(note.find(" · " + expected(english.at("trainingLabel")) + ": "), std::string::npos) << note;
}

INSTANTIATE_TEST_SUITE_P(Languages, SummaryInCatalogueLanguage, ::testing::Values("en", "ru", "es", "fr"),
                         [](const auto& info) { return info.param; });

}  // namespace
