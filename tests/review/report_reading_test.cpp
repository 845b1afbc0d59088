// Reading the host's training report: record defaults for what the host leaves out, page
// splitting, and broken reports of every kind ending on pages that can be shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "review/report_reading.hpp"
#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using View = PicoTrainingReviewView;

// "title:rows" for every page, in order.
std::vector<std::string> Shape(const View::Report& report) {
  // A page becomes its title, a colon and its row count, so page "A" with nine rows split in fours
  // reads "A:4", "A:4", "A:1", and an untitled page without rows reads ":0". Notes and row
  // contents are not compared here; tests that care about them look at the pages directly.
  std::vector<std::string> pages;
  for (const View::Page& page : report.pages) pages.push_back(page.title + ":" + std::to_string(page.rows.size()));
  return pages;
}

// Gives the text of a JSON array with numbered rows: Rows(2) is
// [{"label":"r0","baseline":"b0","training":"t0"},{"label":"r1","baseline":"b1","training":"t1"}],
// and a count of 0 gives "[]". The shared number lets a test see whether a row kept its three
// values together and its place in the order.
std::string Rows(int count, int first = 0) {
  std::string rows;
  // The comma goes before every row but the first. The std::string around the first literal makes
  // + join text; two plain literals cannot be added.
  for (int i = first; i < first + count; ++i)
    rows += (rows.empty() ? "" : ",") + std::string(R"({"label":"r)") + std::to_string(i) + R"(","baseline":"b)" +
            std::to_string(i) + R"(","training":"t)" + std::to_string(i) + R"("})";
  return "[" + rows + "]";
}

// PicoLocalization is shared by the whole process, so it is reset both before and after each test.
// Otherwise a language set by one test could change the default texts another one expects.
class ReportReadingTest : public ::testing::Test {
 protected:
  ReportReadingTest() {
    PicoLocalization::Reset();
    // Set after the reset, so that this is the language the test body sees whatever the reset
    // does.
    PicoLocalization::Language = "en";
  }
  ~ReportReadingTest() override { PicoLocalization::Reset(); }
};

TEST_F(ReportReadingTest, KeysTheHostLeavesOutKeepTheRecordDefaults) {
  // Neither a missing key nor an unknown one such as "extra" is a problem to report. The page has
  // no "rows" and still counts as a page, with zero rows.
  const ReportReading reading = ReadReport(R"({"pages": [{"title": "Heart"}], "extra": {"kept": false}})");
  EXPECT_THAT(reading.problems, IsEmpty());
  const View::Report& report = reading.report;
  EXPECT_EQ(report.score, -1);  // no score, not a score of 0
  EXPECT_EQ(report.title, "");
  EXPECT_EQ(report.done, "");
  EXPECT_THAT(Shape(report), ElementsAre("Heart:0"));
  EXPECT_EQ(report.pages[0].note, "");
}

// Each key gets its own value, so two fields read from each other's keys would change the joined
// string: T, SL, NS, BL, TL, N, D, F must come out in just that order.
TEST_F(ReportReadingTest, EveryFieldIsReadByName) {
  const ReportReading reading = ReadReport(R"({
    "title": "T", "scoreLabel": "SL", "noScore": "NS", "baselineLabel": "BL", "trainingLabel": "TL",
    "next": "N", "done": "D", "footer": "F", "score": 72,
    "pages": [{"title": "P", "note": "Q", "rows": [{"label": "L", "baseline": "78 bpm", "training": "71 bpm"}]}]})");
  EXPECT_THAT(reading.problems, IsEmpty());
  const View::Report& r = reading.report;
  EXPECT_EQ(r.title + r.scoreLabel + r.noScore + r.baselineLabel + r.trainingLabel + r.next + r.done + r.footer,
            "TSLNSBLTLNDF");
  EXPECT_EQ(r.score, 72);
  // An assertion that stops the test, since the lines below index the first page and its first
  // row.
  ASSERT_THAT(Shape(r), ElementsAre("P:1"));
  EXPECT_EQ(r.pages[0].note, "Q");
  const View::Row& row = r.pages[0].rows[0];
  EXPECT_EQ(row.label + "|" + row.baseline + "|" + row.training, "L|78 bpm|71 bpm");
}

// `pages` is the text of the JSON array alone, which the test wraps in a report object; `shape` is
// what Shape must give for it.
struct SplitCase {
  std::string pages;
  std::vector<std::string> shape;
};

class PageSplitting : public ReportReadingTest, public ::testing::WithParamInterface<SplitCase> {};

// Splitting is normal reading and not a repair, so no problem may be reported for it.
TEST_P(PageSplitting, PagesOfMoreThanFourRowsBecomePagesOfFour) {
  const ReportReading reading = ReadReport(R"({"pages": )" + GetParam().pages + "}");
  EXPECT_THAT(reading.problems, IsEmpty());
  EXPECT_THAT(Shape(reading.report), ElementsAreArray(GetParam().shape));
}

// The counts sit around the limit of four: 4 stays whole, 5 leaves a page of one, and 8 gives two
// full pages with no empty third. In the last case a page without rows survives, and the two rows
// left over from B are not merged with the two of C.
INSTANTIATE_TEST_SUITE_P(Rows, PageSplitting,
                         ::testing::Values(SplitCase{R"([{"title": "A", "rows": )" + Rows(9) + "}]",
                                                     {"A:4", "A:4", "A:1"}},
                                           SplitCase{R"([{"title": "A", "rows": )" + Rows(4) + "}]", {"A:4"}},
                                           SplitCase{R"([{"title": "A", "rows": )" + Rows(5) + "}]", {"A:4", "A:1"}},
                                           SplitCase{R"([{"title": "A", "rows": )" + Rows(8) + "}]", {"A:4", "A:4"}},
                                           SplitCase{R"([{"title": "A"}, {"title": "B", "rows": )" + Rows(6) +
                                                         R"(}, {"title": "C", "rows": )" + Rows(2) + "}]",
                                                     {"A:0", "B:4", "B:2", "C:2"}}));

TEST_F(ReportReadingTest, SplitPagesKeepTheirTitleNoteAndRowOrder) {
  const ReportReading reading =
      ReadReport(R"({"pages": [{"title": "HRV", "note": "Slow breathing", "rows": )" + Rows(9) + "}]}");
  // Rows of all pages go into one flat list, so a row lost, repeated or moved at a page break (r3
  // to r4, r7 to r8) shows up. Joining the three values also catches a row that mixes two sources.
  std::vector<std::string> labels;
  for (const View::Page& page : reading.report.pages) {
    EXPECT_EQ(page.title, "HRV");
    EXPECT_EQ(page.note, "Slow breathing");
    for (const View::Row& row : page.rows) labels.push_back(row.label + row.baseline + row.training);
  }
  EXPECT_THAT(labels,
              ElementsAre("r0b0t0", "r1b1t1", "r2b2t2", "r3b3t3", "r4b4t4", "r5b5t5", "r6b6t6", "r7b7t7", "r8b8t8"));
}

// One broken text and all that reading it must give. `name` becomes part of the test's name, so it
// has to be unique and made of letters, digits or underscores.
struct BrokenCase {
  std::string name;
  std::string text;
  std::vector<std::string> shape;     // the pages shown
  std::vector<std::string> problems;  // a fragment of each problem, in order
  // Cases that name no score expect -1, which is both the record's default and the score of the
  // default report.
  int score = -1;
};

// The default report as Shape writes it: its single page has this title and no rows. The test also
// compares with it to tell whether a case falls back.
const std::string kDefaultPage = "No summary data available:0";
const std::string kDefaultShown = "the default report is shown instead";

class BrokenReports : public ReportReadingTest, public ::testing::WithParamInterface<BrokenCase> {};

// A broken part costs only itself as long as one page is left. When none is left the whole report
// is replaced, score included, and the last problem says so.
TEST_P(BrokenReports, ShowTheSoundPagesOrTheDefaultReportAndSayWhatWasWrong) {
  const ReportReading reading = ReadReport(GetParam().text);
  EXPECT_THAT(Shape(reading.report), ElementsAreArray(GetParam().shape));
  EXPECT_EQ(reading.report.score, GetParam().score);
  // Stops the test on a mismatch, because the loops below use one index for both lists and would
  // run past the end of the shorter one.
  ASSERT_EQ(reading.problems.size(), GetParam().problems.size()) << ::testing::PrintToString(reading.problems);
  for (std::size_t i = 0; i < reading.problems.size(); ++i)
    EXPECT_THAT(reading.problems[i], HasSubstr(GetParam().problems[i]));
  // The line that ends the reading says what is shown instead, and only then.
  const bool fallback = !reading.problems.empty() && GetParam().shape == std::vector<std::string>{kDefaultPage};
  // With "OnlyBrokenPages" there are three problems and just the third, "no pages", may end with
  // this phrase. With "NullAndNumberPages" page B is shown, so none may. Empty text shows the
  // default page too but reports nothing, so there is no line to check.
  for (std::size_t i = 0; i < reading.problems.size(); ++i)
    EXPECT_EQ(reading.problems[i].ends_with("; " + kDefaultShown), fallback && i + 1 == reading.problems.size())
        << reading.problems[i];
}

// "NoPages" gives a score of 80 yet expects -1, because the default report replaces everything. In
// "WrongTypes" each bad value falls back to its own default and the page stays, hence ":0".
// 3000000000 does not fit a 32-bit int, whose largest value is 2147483647; 72.0 is whole and read
// as 72, while 72.5 is refused. The bytes C3 28 are not UTF-8, as C3 must be followed by a
// continuation byte. The 100000 nested arrays must end in a problem, not in an exhausted stack.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenReports,
    ::testing::Values(
        BrokenCase{"Empty", "", {kDefaultPage}, {}},
        BrokenCase{
            "NotJson", R"({"title": "Summary", "pages": [)", {kDefaultPage}, {"not readable as JSON"}},
        BrokenCase{"InvalidUtf8",
                   "{\"title\": \"\xC3\x28\", \"pages\": [{\"title\": \"A\"}]}",
                   {kDefaultPage},
                   {"not readable as JSON"}},
        BrokenCase{
            "NotAnObject", R"([{"title": "A"}])", {kDefaultPage}, {"not a JSON object but an array"}},
        BrokenCase{"NoPages", R"({"title": "Mine", "score": 80})", {kDefaultPage}, {"no pages"}},
        BrokenCase{"NullPages", R"({"title": "Mine", "pages": null})", {kDefaultPage}, {"no pages"}},
        BrokenCase{"PagesNotAnArray",
                   R"({"pages": {"title": "A"}})",
                   {kDefaultPage},
                   {"/pages: expected an array, found an object", "no pages"}},
        BrokenCase{"NullAndNumberPages",
                   R"({"score": 50, "pages": [null, {"title": "B"}, 7]})",
                   {"B:0"},
                   {"/pages/0: expected an object, found null; page skipped",
                    "/pages/2: expected an object, found a number; page skipped"},
                   50},
        BrokenCase{"OnlyBrokenPages",
                   R"({"score": 50, "pages": [null, "A"]})",
                   {kDefaultPage},
                   {"/pages/0", "/pages/1", "no pages"}},
        BrokenCase{"BrokenRows",
                   R"({"pages": [{"title": "A", "rows": [null, {"label": "x"}, []]}]})",
                   {"A:1"},
                   {"/pages/0/rows/0: expected an object, found null; row skipped",
                    "/pages/0/rows/2: expected an object, found an array; row skipped"}},
        BrokenCase{"WrongTypes",
                   R"({"title": 7, "score": "85", "pages": [{"title": ["A"], "note": true, "rows": "none"}]})",
                   {":0"},
                   {"/title: expected a string, found a number", "/score: expected an integer, found a string",
                    "/pages/0/title: expected a string", "/pages/0/note: expected a string",
                    "/pages/0/rows: expected an array, found a string"}},
        BrokenCase{
            "ScoreOutOfRange", R"({"score": 3000000000, "pages": [{"title": "A"}]})", {"A:0"}, {"/score: integer"}},
        BrokenCase{"FractionalScore", R"({"score": 72.5, "pages": [{"title": "A"}]})", {"A:0"}, {"/score"}},
        BrokenCase{"WholeScoreAsDecimal", R"({"score": 72.0, "pages": [{"title": "A"}]})", {"A:0"}, {}, 72},
        BrokenCase{
            "AbsurdlyDeep",
            R"({"pages": [{"title": "A", "note": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}",
            {kDefaultPage},
            {"not readable as JSON"}}),
    [](const auto& info) { return info.param.name; });

// No catalogue is loaded here, so each text comes out as its own English key. The same keys are
// looked up in Hebrew by the page tests, so a changed key has to be changed in both places.
TEST_F(ReportReadingTest, TheDefaultReportWithoutACatalogueShowsItsEnglishKeys) {
  const View::Report report = DefaultReport();
  EXPECT_EQ(report.title, "Training summary");
  EXPECT_EQ(report.noScore, "Not enough data");
  EXPECT_EQ(report.scoreLabel, "Breathing practice score");
  EXPECT_EQ(report.done, "I have read, finish");
  EXPECT_EQ(report.next, "More details");
  EXPECT_EQ(report.score, -1);
  // The joined string is empty only if all three labels are: the default report has no rows to
  // head and no footer.
  EXPECT_EQ(report.baselineLabel + report.trainingLabel + report.footer, "");
  EXPECT_THAT(Shape(report), ElementsAre(kDefaultPage));
}

}  // namespace
}  // namespace vantrel::pico
