// The report's numbers for sessions whose answers are known (session_fixture.hpp), the beat
// series rebuilt from overlapping interval messages, and how a data directory's sessions are
// told apart.
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>

#include <gtest/gtest.h>

#include "report/analysis.hpp"
#include "report/session.hpp"
#include "session_fixture.hpp"
#include "test_movie.hpp"

namespace {

using vantrel::report::Analyse;
using vantrel::report::GazeHeatMap;
using vantrel::report::IntervalMessage;
using vantrel::report::LoadSession;
using vantrel::report::ReconstructBeats;
using vantrel::report::testing::FixtureOptions;
using vantrel::report::testing::SessionFixture;

struct KnownSession {
  const char* name;
  double heartRate, swingBpm, breathingPeriod, peakDelay;
  double peakPhaseDegrees;  // where in the breath the heart rate peaks
};

class KnownAnswers : public ::testing::TestWithParam<KnownSession> {};

TEST_P(KnownAnswers, TheReportFindsWhatTheSessionHeld) {
  const KnownSession& k = GetParam();
  FixtureOptions options;
  options.heartRate = k.heartRate;
  options.swingBpm = k.swingBpm;
  options.breathingPeriod = k.breathingPeriod;
  options.peakDelay = k.peakDelay;
  const SessionFixture fixture(options);
  const auto session = LoadSession(fixture.path());
  const auto a = Analyse(session);

  // The beat series comes back whole from the overlapping four-interval messages.
  const auto& truth = fixture.beats();
  ASSERT_EQ(a.beats.size(), truth.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    ASSERT_EQ(a.beats[i].rrMs, truth[i].rrMs) << i;
    ASSERT_NEAR(a.beats[i].atSeconds, truth[i].atSeconds, 60 / k.heartRate) << i;
  }

  // Heart-rate statistics, against the intervals themselves.
  std::vector<double> rr;
  for (const auto& b : truth) rr.push_back(b.rrMs);
  const double mean = std::accumulate(rr.begin(), rr.end(), 0.0) / static_cast<double>(rr.size());
  double squares = 0, successive = 0;
  int over50 = 0;
  for (std::size_t i = 0; i < rr.size(); ++i) {
    squares += (rr[i] - mean) * (rr[i] - mean);
    if (i > 0) {
      successive += (rr[i] - rr[i - 1]) * (rr[i] - rr[i - 1]);
      over50 += std::abs(rr[i] - rr[i - 1]) > 50;
    }
  }
  const auto& s = a.summary;
  EXPECT_NEAR(*s.sdnnMs, std::sqrt(squares / static_cast<double>(rr.size() - 1)), 0.01);
  EXPECT_NEAR(*s.rmssdMs, std::sqrt(successive / static_cast<double>(rr.size() - 1)), 0.01);
  EXPECT_NEAR(*s.pnn50Percent, 100.0 * over50 / static_cast<double>(rr.size() - 1), 0.01);
  EXPECT_NEAR(*s.hrMean, k.heartRate, 0.6);
  EXPECT_NEAR(*s.hrMin, k.heartRate - k.swingBpm, 1);
  EXPECT_NEAR(*s.hrMax, k.heartRate + k.swingBpm, 1);
  EXPECT_DOUBLE_EQ(*s.lfHfFirst, options.lfHfFirst);
  EXPECT_DOUBLE_EQ(*s.lfHfLast, options.lfHfLast);
  EXPECT_NEAR(s.durationSeconds, options.seconds, 0.1);

  // The pacer: its rate and cycles, the swing of every breath, the oscillation minute by minute.
  EXPECT_NEAR(*s.pacedBreathsPerMinute, 60 / k.breathingPeriod, 0.05);
  const int cycles = static_cast<int>((options.seconds - options.pacerStart) / k.breathingPeriod) - 1;
  EXPECT_NEAR(s.breathingCycles, cycles, 1);
  for (const auto& c : a.cycles) {
    ASSERT_TRUE(c.Swing());
    EXPECT_GT(*c.Swing(), 2 * k.swingBpm * 0.85) << c.start;
    EXPECT_LT(*c.Swing(), 2 * k.swingBpm * 1.05) << c.start;
  }
  // Messages once a second fix a beat's time only to within part of an interval, and so
  // the phase to within half an interval of the breath.
  const double phaseTolerance = 360 * 0.5 * (60 / k.heartRate) / k.breathingPeriod;
  ASSERT_GE(a.oscillations.size(), 3u);
  for (const auto& o : a.oscillations) {
    EXPECT_NEAR(o.amplitudeBpm, k.swingBpm, 0.1 * k.swingBpm) << o.start;
    EXPECT_NEAR(o.peakPhaseDegrees, k.peakPhaseDegrees, phaseTolerance) << o.start;
  }

  // Where the script looked: half the time ahead, a quarter to the right (head turned), a
  // quarter 45 degrees up; the targets in the same shares. (18, 36) is the cell right of and
  // below the picture's centre, straight ahead.
  const GazeHeatMap& map = a.heatMap;
  EXPECT_TRUE(map.fromGaze);
  EXPECT_NEAR(map.at(18, 36), 0.5, 0.01);
  EXPECT_NEAR(map.at(18, 54), 0.25, 0.01);
  EXPECT_NEAR(map.at(9, 36), 0.25, 0.01);
  EXPECT_NEAR(a.aoi.breathingGuide, 0.5, 0.01);
  EXPECT_NEAR(a.aoi.sessionVideo, 0.25, 0.01);
  EXPECT_NEAR(a.aoi.elsewhere, 0.25, 0.01);
  ASSERT_TRUE(a.pupilLumaCorrelation);
  EXPECT_LT(*a.pupilLumaCorrelation, -0.95);

  // What went wrong on the way: bad messages, the one reconnect, the skipped ticks.
  EXPECT_EQ(s.relayErrorMessages, SessionFixture::kBadMessages);
  EXPECT_EQ(s.relayErrors, 5);
  EXPECT_EQ(s.relayReconnects, 1);
  EXPECT_EQ(s.lastRelayError, "WebSocketError: gone");
  EXPECT_EQ(s.skippedTicks, 2);
  EXPECT_TRUE(session.relay.senderTimed);
}

INSTANTIATE_TEST_SUITE_P(Sessions, KnownAnswers,
                         ::testing::Values(KnownSession{"Sixty_SixPerMinute", 60, 5, 10, 2.5, 90},
                                           KnownSession{"SeventyFive_FivePerMinute", 75, 3, 12, 6, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KnownSession, SamplesAreTimedByTheRelaysClockAndPhasesMarked) {
  const SessionFixture fixture;
  const auto session = LoadSession(fixture.path());
  // Raw messages every 1/64 s on the relay's clock, though they arrived in 75 Hz bursts.
  ASSERT_EQ(session.relay.raw.size(), static_cast<std::size_t>(fixture.rawMessages()));
  for (std::size_t i = 1; i < session.relay.raw.size(); ++i)
    ASSERT_NEAR(session.relay.raw[i].t - session.relay.raw[i - 1].t, 1.0 / 64, 0.0011) << i;
  EXPECT_NEAR(session.relay.raw.front().skinMicroSiemens.value(), 3.0, 1e-9);
  EXPECT_EQ(session.relay.oxygen.size(), static_cast<std::size_t>(fixture.options().seconds));

  const auto a = Analyse(session);
  std::map<std::string, double> phases;
  for (const auto& p : a.phases) phases.emplace(p.label, p.t);
  EXPECT_DOUBLE_EQ(phases.at("start"), 0);
  EXPECT_DOUBLE_EQ(phases.at("movie start"), 1);
  EXPECT_NEAR(phases.at("breathing guide"), 2, 1.0 / 60);
  EXPECT_DOUBLE_EQ(phases.at("summary"), 235);
  EXPECT_DOUBLE_EQ(phases.at("exit"), 239);
}

TEST(KnownSession, BeatsBeforeTheSessionsStartAreNotItsOwn) {
  FixtureOptions options;
  options.beatsBefore = 5;
  const SessionFixture fixture(options);
  ASSERT_LT(fixture.reportedBeats().front().atSeconds, -2);  // the first message reached back before the start
  const auto a = Analyse(LoadSession(fixture.path()));
  ASSERT_FALSE(a.beats.empty());
  EXPECT_GE(a.beats.front().atSeconds, 0);
  // A beat close to the start is timed only to within part of an interval: one either way.
  EXPECT_NEAR(static_cast<double>(a.beats.size()), static_cast<double>(fixture.beats().size()), 1);
  EXPECT_EQ(a.summary.beats, static_cast<int>(a.beats.size()));
  EXPECT_NEAR(a.beatsBeforeStart, static_cast<double>(fixture.reportedBeats().size() - fixture.beats().size()), 1);
}

// The heat-map spans the picture as the training showed the movie: the format it resolved from
// the movie's address, its frame and what was asked for.
TEST(KnownSession, TheHeatMapSpansThePictureOfTheMoviesFormat) {
  struct Case {
    const char* address;  // a movie made under the data directory's sdcard/
    const char* requested;
    const char* format;
    double behind;  // the quarter of the time the head was turned right looked past a 180 picture
  };
  for (const Case& c : {Case{"/sdcard/Movies/ocean_180_sbs.mp4", "auto", "180_sbs", 0.25},
                        Case{"/sdcard/Movies/card.mp4", "auto", "360", 0},
                        Case{"/sdcard/Movies/card.mp4", "180", "180", 0.25},
                        Case{"/sdcard/Movies/missing_180.mp4", "360", "360", 0},
                        Case{"/sdcard/Movies/missing.mp4", "auto", "", 0}}) {  // unknown: drawn as 360
    SCOPED_TRACE(std::string(c.address) + " asked as " + c.requested);
    FixtureOptions options;
    options.seconds = 40;
    options.movieAddress = c.address;
    options.projection = c.requested;
    const SessionFixture fixture(options);
    vantrel::report::testing::MakeMovie(fixture.path() / "sdcard/Movies/ocean_180_sbs.mp4", "hstack", 64, 64);
    vantrel::report::testing::MakeMovie(fixture.path() / "sdcard/Movies/card.mp4", "hstack", 64, 64);
    const auto a = Analyse(LoadSession(fixture.path()));
    const GazeHeatMap& map = a.heatMap;
    EXPECT_EQ(map.movieFormat, c.format);
    EXPECT_EQ(map.halfSphere, c.behind > 0);
    EXPECT_NEAR(map.outsidePicture, c.behind, 0.01);
    // Ahead and up keep their places in the picture's middle column, whatever it spans; a 180
    // picture's columns are half as wide, so the gaze 2.5 degrees right of ahead lies on
    // the edge between two.
    const int middle = GazeHeatMap::kColumns / 2;
    EXPECT_NEAR(map.at(18, middle) + map.at(18, middle + 1), 0.5, 0.01);
    EXPECT_NEAR(map.at(9, middle) + map.at(9, middle + 1), 0.25, 0.01);
  }
}

TEST(KnownSession, WithoutEyeDataTheCellLookedAtFollowsTheHead) {
  FixtureOptions options;
  options.seconds = 40;
  options.eyeData = false;
  const SessionFixture fixture(options);
  const auto a = Analyse(LoadSession(fixture.path()));
  EXPECT_FALSE(a.heatMap.fromGaze);
  ASSERT_FALSE(a.pupil.empty());
  for (const auto& p : a.pupil) {
    ASSERT_TRUE(p.pictureLuma) << p.t;
    ASSERT_TRUE(p.lumaAtGaze) << p.t;
    EXPECT_DOUBLE_EQ(*p.lumaAtGaze, *p.pictureLuma) << p.t;  // the fixture's grids are even
  }
}

// Messages of four intervals, newest first, from a beat series, sent every second; `at` gets
// the beats' times.
std::vector<IntervalMessage> Messages(const std::vector<double>& rr, double until, std::vector<double>& at) {
  std::vector<IntervalMessage> out;
  double t = 0.5;
  for (double r : rr) at.push_back(t += r / 1000);
  for (double m = 1; m <= until; m += 1) {
    IntervalMessage message{m, {}};
    for (std::size_t i = at.size(); i-- > 0 && message.newestFirstMs.size() < 4;)
      if (at[i] <= m) message.newestFirstMs.push_back(static_cast<int>(rr[i]));
    if (message.newestFirstMs.size() == 4) out.push_back(message);
  }
  return out;
}

TEST(ReconstructBeats, EqualIntervalsAreToldApartByTheTimeOfTheirMessages) {
  // Every interval alike, so the overlap of two messages matches at every shift: only the
  // time between messages says how many beats are new.
  for (double rr : {1000.0, 800.0, 600.0, 1200.0, 857.0}) {
    std::vector<double> at;
    const auto messages = Messages(std::vector<double>(600, rr), 300, at);
    const auto beats = ReconstructBeats(messages);
    const auto reported = std::count_if(at.begin(), at.end(), [](double t) { return t <= 300; });
    EXPECT_NEAR(static_cast<double>(beats.size()), static_cast<double>(reported), 1) << rr;
    // Once a few messages have fixed the beats' phase, they keep to their spacing.
    for (std::size_t i = 10; i < beats.size(); ++i)
      ASSERT_NEAR(beats[i].atSeconds - beats[i - 1].atSeconds, rr / 1000, 0.06) << rr << " " << i;
    // Equal intervals leave the beats' phase open within an interval.
    ASSERT_GT(beats.size(), 20u);
    EXPECT_NEAR(beats.back().atSeconds, at[static_cast<std::size_t>(reported - 1)], rr / 1000) << rr;
  }
}

TEST(ReconstructBeats, AGapInTheMessagesStartsAfresh) {
  std::vector<double> series;
  for (int i = 0; i < 200; ++i) series.push_back(900 + 40 * std::sin(i * 0.7));
  std::vector<double> at;
  auto messages = Messages(series, 150, at);
  std::erase_if(messages, [](const IntervalMessage& m) { return m.t > 50 && m.t < 70; });
  const auto beats = ReconstructBeats(messages);
  for (std::size_t i = 1; i < beats.size(); ++i) {
    // No beat is invented in the gap, and none repeats.
    EXPECT_GT(beats[i].atSeconds, beats[i - 1].atSeconds) << i;
    EXPECT_FALSE(beats[i].atSeconds > 52 && beats[i].atSeconds < 66) << beats[i].atSeconds;
  }
}

TEST(LoadSession, TellsTheSessionsOfADirectoryApart) {
  const SessionFixture fixture;
  // A second run into the same directory, an hour later: its events and a relay status file.
  const std::int64_t later = fixture.options().startEpochMs + 3'600'000;
  std::ofstream(fixture.path() / "events.jsonl", std::ios::app)
      << R"({"epochMs":)" << later << R"(,"event":"hostStarted"})" << "\nnot json\n"
      << R"({"epochMs":)" << later + 20'000 << R"(,"event":"completeVrExit"})" << '\n';
  std::ofstream(fixture.path() / "relay/status-2.jsonl")
      << R"({"epochMs":)" << later + 10 << R"(,"client":"R","ConnectionStatus":"connecting","ErrorCount":1,"ReconnectAttemptCount":1})" << '\n';

  const auto last = LoadSession(fixture.path());
  EXPECT_EQ(last.number, 2);
  EXPECT_EQ(last.sessionsInDirectory, 2);
  EXPECT_NEAR(last.durationSeconds, 20, 1e-9);
  EXPECT_TRUE(last.relay.raw.empty());
  EXPECT_TRUE(last.telemetry.records.empty());
  ASSERT_EQ(last.relay.status.size(), 1u);
  ASSERT_EQ(last.problems.size(), 1u);
  EXPECT_EQ(last.problems[0], "events.jsonl: line 7 is not a JSON object");

  const auto first = LoadSession(fixture.path(), 1);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.relay.raw.size(), static_cast<std::size_t>(fixture.rawMessages()));
  EXPECT_EQ(first.relay.status.size(), 7u);

  EXPECT_THROW(LoadSession(fixture.path(), 3), vantrel::report::SessionError);
  TempDir empty;
  try {
    LoadSession(empty.path());
    ADD_FAILURE() << "an empty directory is no session";
  } catch (const vantrel::report::SessionError& e) {
    EXPECT_NE(std::string(e.what()).find("holds no session"), std::string::npos) << e.what();
  }
}

}  // namespace
