// The session report as a person gets it: a page that needs nothing from outside, whose
// figures keep their own glyphs and clips (each SVG numbers its ids from 1), with the summary's
// numbers; a PDF with a page per section; and the commands as run from the README.
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "../support/vantrel_program.hpp"
#include "figure_pixels.hpp"
#include "report/analysis.hpp"
#include "report/figures.hpp"
#include "report/plot.hpp"
#include "report/session.hpp"
#include "report/session_report.hpp"
#include "session_fixture.hpp"
#include "test_movie.hpp"

namespace {

using namespace vantrel::report;
using vantrel::report::testing::FixtureOptions;
using vantrel::report::testing::SessionFixture;

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SessionReport, ThePageIsSelfContainedAndItsFiguresKeepTheirOwnIds) {
  const SessionFixture fixture;
  vantrel::report::testing::MakeMovie(fixture.path() / "sdcard/Movies/card.mp4", "hstack", 64, 64);
  const auto session = LoadSession(fixture.path());
  const auto analysis = Analyse(session);
  const std::string html = SessionReportHtml(session, analysis);

  // Nothing to fetch: no scripts, style sheets, pictures or fonts from anywhere; the movie's
  // picture under the heat-map is in the page itself.
  EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos);
  for (const char* tag : {"<script", "<link", "<img", "<iframe", "@import", "url(http"})
    EXPECT_EQ(html.find(tag), std::string::npos) << tag;
  static const std::regex external(R"re((src|href)\s*=\s*"(?!#|data:)([^"]*))re");
  for (std::sregex_iterator it(html.begin(), html.end(), external), end; it != end; ++it)
    ADD_FAILURE() << "refers outside the page: " << (*it)[0];

  // Every id once in the page, every reference to one that exists.
  std::set<std::string> ids;
  static const std::regex id(R"re(\bid="([^"]+)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it)
    EXPECT_TRUE(ids.insert((*it)[1]).second) << "id twice: " << (*it)[1];
  static const std::regex reference(R"re((?:href="#|url\(#)([^")]+))re");
  for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it)
    EXPECT_TRUE(ids.count((*it)[1])) << "dangling reference: " << (*it)[1];
  for (const char* section : {"summary", "signals", "pacer", "gaze", "pupil", "notes"}) EXPECT_TRUE(ids.count(section)) << section;
  EXPECT_NE(html.find("<svg class=\"figure\""), std::string::npos);

  // The summary's rows, with the figures of this session.
  const auto rows = SummaryRows(session, analysis);
  for (const auto& [label, value] : rows) {
    EXPECT_NE(html.find(label), std::string::npos) << label;
    EXPECT_NE(html.find(value), std::string::npos) << label << ": " << value;
  }
  std::map<std::string, std::string> byLabel(rows.begin(), rows.end());
  EXPECT_EQ(byLabel.at("LF/HF, first → last third (relay)"), "2.00 → 6.00 (+200 %)");
  EXPECT_EQ(byLabel.at("Paced breathing"), "6.0 breaths/min, 23 cycles");
  EXPECT_EQ(byLabel.at("Gaze on breathing guide / session video"), "50 % / 25 %");
  EXPECT_EQ(byLabel.at("Skipped telemetry ticks"), "2");
  EXPECT_EQ(byLabel.at("Relay errors / reconnects"), "5 / 1");
}

TEST(SessionReport, ASessionWithoutTelemetrySaysWhatIsMissing) {
  FixtureOptions options;
  options.telemetry = false;
  const SessionFixture fixture(options);
  const auto session = LoadSession(fixture.path());
  const auto analysis = Analyse(session);
  const std::string html = SessionReportHtml(session, analysis);
  std::map<std::string, std::string> rows;
  for (const auto& [label, value] : SummaryRows(session, analysis)) rows[label] = value;
  EXPECT_EQ(rows.at("Paced breathing"), "–");
  EXPECT_EQ(rows.at("Gaze on breathing guide / session video"), "–");
  EXPECT_NE(rows.at("RMSSD"), "–");  // the heart is there all the same
  // The figures are drawn as outlines, so their notes are not text of the page; the page's own
  // caption still names every section.
  EXPECT_NE(html.find("Where the person looked"), std::string::npos);
}

// Every figure draws inside its box: the page shows an SVG only within its size (the PDF
// would show what lies outside).
TEST(SessionReport, EveryFigureStaysInsideItsBox) {
  for (const char* movie : {"/sdcard/Movies/card.mp4", "/sdcard/Movies/lake_180_sbs.mp4"}) {
    SCOPED_TRACE(movie);
    FixtureOptions options;
    options.seconds = 60;
    options.movieAddress = movie;
    options.projection = "auto";
    const SessionFixture fixture(options);
    vantrel::report::testing::MakeMovie(fixture.path() / std::string(movie).substr(1), "hstack", 64, 64);
    const auto session = LoadSession(fixture.path());
    ASSERT_FALSE(session.movie.source.empty());
    const auto analysis = Analyse(session);
    const bool half = analysis.heatMap.halfSphere;
    const auto [width, height] = HeatMapPictureSize(half);
    const auto picture = DecodeMoviePicture(session.movie.source, session.movie.format, width, height);
    ASSERT_TRUE(picture);
    for (const Figure& f : ReportFigures(session, analysis, picture)) {
      constexpr double kMargin = 30;
      const vantrel::report::testing::FigurePixels pixels(f.width, f.height, [&](cairo_t* cr) { f.draw(cr, f.width, f.height); },
                                                          1, kMargin);
      int outside = 0;
      for (int row = 0; row < pixels.height(); ++row)
        for (int column = 0; column < pixels.width(); ++column)
          if (pixels.Alpha(column, row) > 0 && (column < pixels.Column(0) || column >= pixels.Column(f.width) ||
                                                row < pixels.Row(0) || row >= pixels.Row(f.height)))
            ++outside;
      EXPECT_EQ(outside, 0) << f.id;
    }
  }
}

// A relay outage longer than the pause that breaks a line shows as a gap in every signal's
// line, LF/HF included: some columns of the plot in the outage hold none of its colour.
TEST(SessionReport, ARelayOutageBreaksEverySignalsLine) {
  FixtureOptions options;
  options.seconds = 240;
  options.outageFrom = 100;
  options.outageTo = 107;
  const SessionFixture fixture(options);
  const auto session = LoadSession(fixture.path());
  const auto analysis = Analyse(session);
  const auto figures = ReportFigures(session, analysis, std::nullopt);
  const Figure& signals = figures.front();
  ASSERT_EQ(signals.id, "signals");
  constexpr double kScale = 3;
  const vantrel::report::testing::FigurePixels pixels(signals.width, signals.height,
                                                      [&](cairo_t* cr) { signals.draw(cr, signals.width, signals.height); },
                                                      kScale);
  const double panel = signals.height / 5;
  struct Signal {
    const char* name;
    Color color;
    int panel;
  };
  for (const Signal& s : {Signal{"heart rate", palette::kHeart, 0}, Signal{"beat to beat", palette::kHeartLight, 0},
                          Signal{"LF/HF whole recording", palette::kTotal, 1}, Signal{"LF/HF last 120 s", palette::kRelay, 1},
                          Signal{"skin", palette::kSkin, 2}, Signal{"SpO2", palette::kOxygen, 3},
                          Signal{"perfusion", palette::kPerfusion, 4}}) {
    SCOPED_TRACE(s.name);
    std::vector<bool> drawn(static_cast<std::size_t>(pixels.width()), false);
    for (int row = pixels.Row(s.panel * panel); row < pixels.Row((s.panel + 1) * panel); ++row)
      for (int column = 0; column < pixels.width(); ++column)
        if (pixels.Is(column, row, s.color)) drawn[static_cast<std::size_t>(column)] = true;
    // The longest run of columns without the line, between its first and last column.
    const auto first = std::find(drawn.begin(), drawn.end(), true);
    const auto last = std::find(drawn.rbegin(), drawn.rend(), true).base();
    ASSERT_LT(first, last);
    int longest = 0, run = 0;
    for (auto it = first; it != last; ++it) longest = std::max(longest, run = *it ? 0 : run + 1);
    // 7 s of the 240 s over the plot's 666 points are 19 points; the line's width takes a few.
    EXPECT_GT(longest, 10 * kScale);
  }
}

TEST(ReportCommand, WritesThePageAndThePdfAndPrintsTheirPaths) {
  const SessionFixture fixture;
  const auto run = vantrel::testing::RunVantrel("report " + fixture.path().string(), "", false);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto html = fixture.path() / "report/session.html";
  const auto pdf = fixture.path() / "report/session.pdf";
  EXPECT_EQ(run.output, html.string() + "\n" + pdf.string() + "\n");
  EXPECT_TRUE(Read(html).starts_with("<!DOCTYPE html>"));
  const std::string document = Read(pdf);
  ASSERT_TRUE(document.starts_with("%PDF-"));
  // The summary page and one page per figure.
  static const std::regex page(R"(/Type\s*/Page[^s])");
  EXPECT_EQ(std::distance(std::sregex_iterator(document.begin(), document.end(), page), std::sregex_iterator()), 5);
}

TEST(ReportCommand, ExportsEachFormatWithItsRrFile) {
  const SessionFixture fixture;
  for (const char* format : {"xdf", "edf", "csv", "rr"}) {
    const auto run = vantrel::testing::RunVantrel(std::string("export --format ") + format + " " + fixture.path().string(), "", false);
    ASSERT_EQ(run.exitCode, 0) << format << run.output;
    EXPECT_NE(run.output.find("session-rr.txt\n"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(std::filesystem::exists(fixture.path() / "export/session.xdf"));
  EXPECT_TRUE(std::filesystem::exists(fixture.path() / "export/session.edf"));
  EXPECT_TRUE(std::filesystem::exists(fixture.path() / "export/session-csv/heart_rate.csv"));
}

TEST(ReportCommand, SaysWhatIsWrongWithItsInput) {
  TempDir empty;
  struct Case {
    std::string arguments;
    int exitCode;
    std::string says;
  };
  for (const Case& c : {Case{"report " + empty.path().string(), 1, "holds no session"},
                        Case{"report " + empty.path().string() + "/missing", 2, "Directory does not exist"},
                        Case{"export --format mp4 " + empty.path().string(), 2, "mp4 not in {xdf,edf,csv,rr}"},
                        Case{"export --format xdf " + empty.path().string(), 1, "holds no session"}}) {
    const auto run = vantrel::testing::RunVantrel(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
