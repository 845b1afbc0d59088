// The research exports of a known session, read back with readers the project did not write:
// libxdf for XDF, EDFlib for EDF+; the CSV tables and the RR file line by line.
#include <edflib.h>
#include <xdf.h>

#include <cmath>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "report/analysis.hpp"
#include "report/export_streams.hpp"
#include "report/session.hpp"
#include "session_fixture.hpp"

namespace {

using namespace vantrel::report;
using vantrel::report::testing::SessionFixture;

class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new SessionFixture();
    const auto session = LoadSession(fixture_->path());
    data_ = new ExportData(BuildExportData(session, Analyse(session)));
  }
  static void TearDownTestSuite() {
    delete data_;
    delete fixture_;
  }
  static const ExportStream& Stream(const std::string& name) {
    for (const auto& s : data_->streams)
      if (s.name == name) return s;
    throw std::runtime_error("no stream " + name);
  }
  static SessionFixture* fixture_;
  static ExportData* data_;
  TempDir out_;
};
SessionFixture* Exports::fixture_ = nullptr;
ExportData* Exports::data_ = nullptr;

TEST_F(Exports, StreamsHaveTheirSignalsRates) {
  EXPECT_EQ(Stream("pulse").nominalRate, 64);
  EXPECT_EQ(Stream("pulse").samples(), static_cast<std::size_t>(fixture_->rawMessages()));
  EXPECT_EQ(Stream("heart_rate").nominalRate, 1);
  EXPECT_EQ(Stream("rr_intervals").nominalRate, 0);
  EXPECT_EQ(Stream("rr_intervals").samples(), fixture_->beats().size());
  EXPECT_EQ(Stream("telemetry").nominalRate, 0);  // 60 Hz with skips: irregular
  EXPECT_EQ(Stream("telemetry").samples(), static_cast<std::size_t>(fixture_->options().seconds * 60));
}

TEST_F(Exports, XdfReadsBackThroughLibxdf) {
#if defined(__SANITIZE_THREAD__)
  // Debian's libxdf 0.99.8 takes its stream header and footer buffers for C strings, which
  // they are not, and reads past their end. The address sanitizer is told to pass over it
  // (sanitizer_suppressions.txt); the thread sanitizer cannot be given that file as well.
  GTEST_SKIP() << "libxdf reads past its own buffers";
#endif
  const auto file = out_ / "session.xdf";
  WriteXdf(*data_, file);
  Xdf xdf;
  ASSERT_EQ(xdf.load_xdf(file.string()), 0);
  ASSERT_EQ(xdf.streams.size(), data_->streams.size() + 1);  // and the markers
  std::map<std::string, const Xdf::Stream*> byName;
  for (const auto& s : xdf.streams) byName[s.info.name] = &s;
  for (const ExportStream& expected : data_->streams) {
    SCOPED_TRACE(expected.name);
    ASSERT_TRUE(byName.count(expected.name));
    const Xdf::Stream& s = *byName[expected.name];
    EXPECT_EQ(s.info.nominal_srate, expected.nominalRate);
    EXPECT_EQ(s.info.channel_count, static_cast<int>(expected.channels.size()));
    ASSERT_EQ(s.time_stamps.size(), expected.samples());
    EXPECT_DOUBLE_EQ(s.time_stamps.front(), expected.times.front());
    EXPECT_DOUBLE_EQ(s.time_stamps.back(), expected.times.back());
    ASSERT_EQ(s.time_series.size(), expected.channels.size());
    const std::size_t middle = expected.samples() / 2;
    for (std::size_t c = 0; c < expected.channels.size(); ++c) {
      const double v = expected.value(middle, c);
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(s.time_series[c][middle]));
      } else {
        EXPECT_FLOAT_EQ(s.time_series[c][middle], static_cast<float>(v));
      }
    }
  }
  // The markers: libxdf keeps string streams as events.
  ASSERT_EQ(xdf.eventMap.size(), data_->markers.size());
  std::vector<std::string> names;
  for (const auto& [event, stream] : xdf.eventMap) names.push_back(event.first);
  EXPECT_NE(std::find(names.begin(), names.end(), "movieFirstFrame"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "relay disconnected"), names.end());
  for (const auto& [event, stream] : xdf.eventMap)
    if (event.first == "movieFirstFrame") {
      EXPECT_DOUBLE_EQ(event.second, 1.0);
    }
}

TEST_F(Exports, EdfPlusReadsBackThroughEdflibWithItsAnnotations) {
  const auto file = out_ / "session.edf";
  WriteEdf(*data_, file);
  edf_hdr_struct header{};
  ASSERT_EQ(edfopen_file_readonly(file.c_str(), &header, EDFLIB_READ_ALL_ANNOTATIONS), 0) << header.filetype;
  EXPECT_EQ(header.filetype, EDFLIB_FILETYPE_EDFPLUS);
  EXPECT_EQ(header.file_duration, static_cast<long long>(fixture_->options().seconds) * EDFLIB_TIME_DIMENSION);
  std::map<std::string, int> signals;
  for (int i = 0; i < header.edfsignals; ++i) {
    std::string label = header.signalparam[i].label;
    label.erase(label.find_last_not_of(' ') + 1);
    signals[label] = i;
  }
  ASSERT_TRUE(signals.count("pulse"));
  ASSERT_TRUE(signals.count("heart_rate"));
  ASSERT_TRUE(signals.count("pupil"));
  const int pulse = signals["pulse"];
  EXPECT_EQ(header.signalparam[pulse].smp_in_datarecord, 64);
  // The pulse wave's samples at their grid: the fixture sends 2048 + i % 100.
  std::vector<double> samples(64);
  edfseek(header.handle, pulse, 64 * 100, EDFSEEK_SET);
  ASSERT_EQ(edfread_physical_samples(header.handle, pulse, 64, samples.data()), 64);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(samples[static_cast<std::size_t>(i)], 2048 + (6400 + i) % 100, 0.05) << i;
  // Heart rate held once a second; the fixture's rates lie within 55..65.
  const int hr = signals["heart_rate"];
  std::vector<double> rates(10);
  edfseek(header.handle, hr, 120, EDFSEEK_SET);
  ASSERT_EQ(edfread_physical_samples(header.handle, hr, 10, rates.data()), 10);
  for (double r : rates) EXPECT_NEAR(r, 60, 5.6);

  std::map<std::string, double> annotations;
  for (long long i = 0; i < header.annotations_in_file; ++i) {
    edf_annotation_struct a{};
    ASSERT_EQ(edf_get_annotation(header.handle, static_cast<int>(i), &a), 0);
    annotations.emplace(a.annotation, static_cast<double>(a.onset) / EDFLIB_TIME_DIMENSION);
  }
  EXPECT_EQ(static_cast<std::size_t>(header.annotations_in_file), data_->markers.size());
  EXPECT_DOUBLE_EQ(annotations.at("movieFirstFrame"), 1.0);
  EXPECT_DOUBLE_EQ(annotations.at("completeVrExit"), fixture_->options().seconds - 1);
  EXPECT_NEAR(annotations.at("inhale"), fixture_->options().pacerStart, 1.0 / 60);
  edfclose_file(header.handle);
}

TEST_F(Exports, CsvTablesAndTheRrFile) {
  const auto files = WriteCsv(*data_, out_.path());
  EXPECT_EQ(files.size(), data_->streams.size() + 1);
  std::ifstream telemetry(out_ / "telemetry.csv");
  std::string header, row;
  std::getline(telemetry, header);
  EXPECT_EQ(header, "time_s,head_qx,head_qy,head_qz,head_qw,gaze_x,gaze_y,gaze_z,sky_u,sky_v,pupil,aoi,breathing_phase");
  std::getline(telemetry, row);  // t = 0: before the guide, so no phase: an empty last cell
  EXPECT_EQ(row.back(), ',') << row;
  std::size_t rows = 1;
  while (std::getline(telemetry, row)) ++rows;
  EXPECT_EQ(rows, Stream("telemetry").samples());

  WriteRr(*data_, out_ / "rr.txt");
  std::ifstream rr(out_ / "rr.txt");
  std::vector<double> intervals;
  for (std::string line; std::getline(rr, line);) intervals.push_back(std::stod(line));
  ASSERT_EQ(intervals.size(), fixture_->beats().size());
  for (std::size_t i = 0; i < intervals.size(); ++i) EXPECT_EQ(intervals[i], fixture_->beats()[i].rrMs) << i;
}

}  // namespace
