// The research exports of a known session, read back with readers the project did not write:
// libxdf for XDF, EDFlib for EDF+; the CSV tables and the RR file line by line.
#include <edflib.h>
#include <xdf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "report/analysis.hpp"
#include "report/export_streams.hpp"
#include "report/session.hpp"
#include "session_fixture.hpp"

namespace {

using namespace vantrel::report;
using vantrel::report::testing::FixtureOptions;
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
  // Physical ranges are the signals' own, as near as the header's 8 characters hold them and
  // never inside them (2.28 written as 2.279999 would cut the top sample off).
  for (const ExportStream& s : data_->streams) {
    if (s.channels.size() != 1) continue;
    SCOPED_TRACE(s.name);
    double lo = s.values.front(), hi = lo;
    for (double v : s.values) lo = std::min(lo, v), hi = std::max(hi, v);
    if (lo == hi) lo -= 1, hi += 1;  // a flat signal gets a range around it
    const edf_param_struct& p = header.signalparam[signals.at(s.name)];
    EXPECT_LE(p.phys_min, lo);
    EXPECT_GE(p.phys_max, hi);
    EXPECT_NEAR(p.phys_min, lo, 1e-5 * std::max(1.0, std::abs(lo)));
    EXPECT_NEAR(p.phys_max, hi, 1e-5 * std::max(1.0, std::abs(hi)));
  }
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

// Times of a stream the relay sent at 64 Hz, as they reach the session.
std::vector<double> SixtyFourHz(const std::function<void(int, std::vector<double>&)>& add) {
  std::vector<double> times;
  for (int i = 0; i < 640; ++i) add(i, times);
  return times;
}
double InWholeMs(double t) { return std::round(t * 1000) / 1000; }

TEST(NominalRate, ToleratesRepeatsAndJitterButNotBursts) {
  struct Case {
    const char* name;
    std::vector<double> times;
    double rate;
  };
  std::vector<double> scattered{0};
  for (int i = 1; i < 640; ++i) scattered.push_back(scattered.back() + 0.001 * (8 + i * 7 % 17));
  const Case cases[] = {
      {"steady, in whole milliseconds", SixtyFourHz([](int i, auto& t) { t.push_back(InWholeMs(i / 64.0)); }), 64},
      {"every 25th sent twice",
       SixtyFourHz([](int i, auto& t) {
         t.push_back(InWholeMs(i / 64.0));
         if (i % 25 == 0) t.push_back(t.back());
       }),
       64},
      {"one sampled 10 ms late", SixtyFourHz([](int i, auto& t) { t.push_back(InWholeMs(i / 64.0 + (i == 300 ? 0.01 : 0))); }), 64},
      // Timed by arrival in 75 Hz frames: the gaps are one frame or two, nothing near 1/64 s.
      {"arriving by 75 Hz frames", SixtyFourHz([](int i, auto& t) { t.push_back(std::ceil((i / 64.0 + 0.004) * 75) / 75); }), 0},
      {"gaps anywhere from 8 to 24 ms", scattered, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NominalRate(c.times), c.rate) << c.name;
}

// An irregular stream on the EDF grid: a pulse wave timed by arrival in 75 Hz frames.
TEST(EdfExport, AnIrregularStreamKeepsEverySampleAndItsOwnRange) {
  constexpr double kValues[] = {2.28, 9.68, 5.5};
  ExportData data;
  data.startEpochMs = 1'800'000'000'000;  // EDF dates begin in 1985
  data.durationSeconds = 10;
  ExportStream s{"pulse", "relay", 0, {{"pulse", "counts"}}, {}, {}};
  for (int i = 0; i < 640; ++i) {
    s.times.push_back(std::ceil((i / 64.0 + 0.004) * 75) / 75);
    s.values.push_back(kValues[i % 3]);
  }
  s.nominalRate = NominalRate(s.times);
  ASSERT_EQ(s.nominalRate, 0);
  data.streams.push_back(s);
  const TempDir out;
  const auto file = out / "irregular.edf";
  WriteEdf(data, file);

  edf_hdr_struct header{};
  ASSERT_EQ(edfopen_file_readonly(file.c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0) << header.filetype;
  ASSERT_EQ(header.edfsignals, 1);
  const edf_param_struct& p = header.signalparam[0];
  EXPECT_GE(p.smp_in_datarecord, 64);
  EXPECT_LE(p.smp_in_datarecord, 80);
  // EDFlib's own reading of the text: 2.279999 would be a millionth off.
  EXPECT_NEAR(p.phys_min, 2.28, 1e-9);
  EXPECT_NEAR(p.phys_max, 9.68, 1e-9);
  std::vector<double> grid(static_cast<std::size_t>(p.smp_in_file));
  ASSERT_EQ(edfread_physical_samples(header.handle, 0, static_cast<int>(grid.size()), grid.data()), static_cast<int>(grid.size()));
  edfclose_file(header.handle);
  // Each sample differs from the one before, so every change on the grid is a sample kept.
  int changes = 0;
  for (std::size_t k = 1; k < grid.size(); ++k) changes += std::abs(grid[k] - grid[k - 1]) > 0.01;
  EXPECT_GE(changes, 640 - 2);
}

// A relay over a poor link (repeats, a stall, a late sample, value messages without a sample
// time) still sends a 64 Hz wave: both exports keep it at 64 Hz.
TEST(ExportsOfAPoorLink, KeepThePulseWaveAtItsRate) {
  FixtureOptions options;
  options.seconds = 30;
  options.relayFaults = true;
  const SessionFixture fixture(options);
  const auto session = LoadSession(fixture.path());
  EXPECT_TRUE(session.relay.senderTimed);
  const ExportData data = BuildExportData(session, Analyse(session));
  const auto pulse = std::find_if(data.streams.begin(), data.streams.end(), [](const auto& s) { return s.name == "pulse"; });
  ASSERT_NE(pulse, data.streams.end());
  EXPECT_EQ(pulse->samples(), static_cast<std::size_t>(fixture.rawMessages()));
  EXPECT_EQ(pulse->nominalRate, 64);

  const TempDir out;
  WriteEdf(data, out / "session.edf");
  edf_hdr_struct header{};
  ASSERT_EQ(edfopen_file_readonly((out / "session.edf").c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
  int signal = -1;
  for (int i = 0; i < header.edfsignals; ++i)
    if (std::string(header.signalparam[i].label).starts_with("pulse ")) signal = i;
  ASSERT_GE(signal, 0);
  EXPECT_EQ(header.signalparam[signal].smp_in_datarecord, 64);
  // Second 20, past the stall and the late sample: each grid point holds its own sample (2048 + i % 100).
  std::vector<double> samples(64);
  edfseek(header.handle, signal, 64 * 20, EDFSEEK_SET);
  ASSERT_EQ(edfread_physical_samples(header.handle, signal, 64, samples.data()), 64);
  edfclose_file(header.handle);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(samples[static_cast<std::size_t>(i)], 2048 + (1280 + i) % 100, 0.05) << i;

#if !defined(__SANITIZE_THREAD__)  // libxdf reads past its own buffers (see above)
  WriteXdf(data, out / "session.xdf");
  Xdf xdf;
  ASSERT_EQ(xdf.load_xdf((out / "session.xdf").string()), 0);
  for (const auto& s : xdf.streams)
    if (s.info.name == "pulse") {
      EXPECT_EQ(s.info.nominal_srate, 64);
    }
#endif
}

}  // namespace
