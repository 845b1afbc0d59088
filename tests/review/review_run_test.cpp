// `vantrel run review` (and a movie session's summary) end to end: the built program shows a
// report file as the review card, the shipped input script pages through it with the trigger
// and acknowledges by gaze, and the host's events file gets completeVrExit once.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "../support/temp_dir.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vantrel::testing::HostEventNames;

// The "[PicoTrainingReview] ..." lines of a run's output, without their level.
std::vector<std::string> ReviewLines(const std::string& output) {
  static const std::regex line(R"(\[PicoTrainingReview\] ([^\n]*))");
  std::vector<std::string> lines;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    lines.push_back((*it)[1]);
  return lines;
}

vantrel::testing::ProgramOutcome RunReview(const std::string& arguments, const TempDir& data,
                                           const std::string& script = "review_read") {
  return vantrel::testing::RunVantrel("run review --input " + script + " --seconds 30 --no-progress --data-dir " +
                                      data.path().string() + " " + arguments);
}

struct ShippedReport {
  std::string file;
  std::string language;
  std::string script;  // the buttons are swapped right to left
  int pages;
};

class ShippedReports : public ::testing::TestWithParam<ShippedReport> {};

TEST_P(ShippedReports, ArePagedByTriggerAndAcknowledgedByGazeEndingTheRunOnce) {
  TempDir data;
  const auto run =
      RunReview("--language " + GetParam().language + " --review-report " VANTREL_ASSETS_DIR "/host/" + GetParam().file,
                data, GetParam().script);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ended by the scene")) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("[warning]"))) << run.output;

  // Four presses from the first page, wrapping round when there are fewer pages.
  std::vector<std::string> expected;
  const int pages = GetParam().pages;
  for (int press = 0; press <= 4; ++press) expected.push_back(fmt::format("Page {} / {}", press % pages + 1, pages));
  expected.push_back(fmt::format("Acknowledged on page {} / {}", 4 % pages + 1, pages));
  EXPECT_EQ(ReviewLines(run.output), expected) << run.output;

  const auto events = HostEventNames(data.path() / "events.jsonl");
  EXPECT_EQ(std::count(events.begin(), events.end(), "completeVrExit"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "beginTrainingReview"), 1);
  EXPECT_EQ(events.back(), "completeVrExit");
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedReports,
                         ::testing::Values(ShippedReport{"training_report.json", "en", "review_read", 5},
                                           ShippedReport{"training_report_he.json", "he", "review_read_rtl", 4},
                                           ShippedReport{"training_report_ar.json", "ar", "review_read_rtl", 2}),
                         [](const auto& info) { return info.param.language; });

TEST(ReviewRun, AMovieSessionEndsOnTheCardWhichTheSameScriptPagesAndAcknowledges) {
  TempDir data;
  // The host asks for the summary at once, so the card opens as the script starts.
  const auto run = vantrel::testing::RunVantrel(
      "run training --review-at 0 --input review_read --seconds 30 --review-report " VANTREL_ASSETS_DIR "/host/training_report.json "
      "--no-progress --data-dir " +
      data.path().string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReviewLines(run.output), (std::vector<std::string>{"Page 1 / 5", "Page 2 / 5", "Page 3 / 5", "Page 4 / 5",
                                                               "Page 5 / 5", "Acknowledged on page 5 / 5"}))
      << run.output;
  const auto events = HostEventNames(data.path() / "events.jsonl");
  EXPECT_EQ(std::count(events.begin(), events.end(), "completeVrExit"), 1);
  EXPECT_EQ(events.back(), "completeVrExit");
}

TEST(ReviewRun, ABrokenReportShowsTheDefaultReportWhichCanBeAcknowledged) {
  TempDir data;
  std::ofstream(data / "report.json") << R"({"title": "Summary", "pages": [{"title": "Heart", "rows": [)";
  const auto run = RunReview("--review-report " + (data / "report.json").string(), data);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto lines = ReviewLines(run.output);
  ASSERT_GE(lines.size(), 3u) << run.output;
  EXPECT_THAT(lines[0], HasSubstr("Training report: not readable as JSON"));
  EXPECT_EQ(lines.back(), "Acknowledged on page 1 / 1");
  const auto events = HostEventNames(data.path() / "events.jsonl");
  EXPECT_EQ(std::count(events.begin(), events.end(), "completeVrExit"), 1);
}

}  // namespace
