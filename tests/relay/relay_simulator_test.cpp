// The relay simulator's message stream, read back by the real client.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_harness.hpp"
#include "relay/simulator/relay_simulator.hpp"

namespace vantrel::relay::simulator {
namespace {

using vantrel::testing::ClientHarness;

// `messages` has the whole stream, binary ones included. The other fields come from the client,
// which is not given the binary ones.
struct Stream {
  std::vector<SimulatedMessage> messages;
  VantrelVornWebSocketSnapshot last;  // the client's snapshot after the whole stream
  std::vector<VantrelVornRawSample> samples;
  std::int32_t errors = 0;
  std::int32_t updates = 0;
};

// Generates the stream in one go, then feeds it to a client whose clock is set to each message's
// own time: a message at 1.5 s is stamped 1500. A value at second 0 would be stamped 0, which the
// tests read as never received.
Stream ReadStream(Scenario scenario, double seconds, double rate = 64,
                  double history = RelaySimulator::kDefaultHistorySeconds) {
  ClientHarness h;
  RelaySimulator simulator({scenario, rate, 3, "SIM", history});
  Stream stream;
  simulator.Advance(seconds, stream.messages);
  for (const SimulatedMessage& m : stream.messages) {
    if (m.binary) continue;  // as the receive loop does
    h.nowMs = static_cast<std::int64_t>(m.atSeconds * 1000);
    h.client.ProcessMessage(m.text);
    // Drained after each message because the client's queue keeps only 600 samples, while 60 s at
    // 64 a second give over 3800.
    auto drained = h.client.DrainRawSamples();
    stream.samples.insert(stream.samples.end(), drained.begin(), drained.end());
  }
  stream.last = h.client.LatestSnapshot();
  stream.errors = h.client.ErrorCount();
  stream.updates = h.client.ReceivedUpdateCount();
  return stream;
}

class CleanScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(CleanScenarioTest, EveryMessageIsAValidRelayMessage) {
  const Stream s = ReadStream(GetParam(), 60);
  EXPECT_EQ(s.errors, 0);
  EXPECT_GT(s.updates, 0);
  EXPECT_TRUE(std::is_sorted(s.messages.begin(), s.messages.end(),
                             [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; }));
  EXPECT_EQ(s.last.serial, "SIM");
  // The stamps show that the values really came. The values alone could not, as an unset one is
  // simply 0.
  EXPECT_GT(s.last.heartRateReceivedAtEpochMs, 0);
  EXPECT_GT(s.last.lfHfEpochReceivedAtEpochMs, 0);
  EXPECT_GT(s.last.aiHrvOxygenPercent, 90);
  EXPECT_GT(s.last.aiHrvPiPercent, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CleanScenarioTest,
                         ::testing::Values(Scenario::Calm, Scenario::Stress, Scenario::Alternating, Scenario::Dropout),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

TEST(RelaySimulatorTest, RawMessagesComeAtTheRateAndIbiHrvOnceASecond) {
  const Stream s = ReadStream(Scenario::Calm, 10, 50);
  // Counts the messages that have the member, not how often it occurs. The quotes in the search
  // text keep it from matching part of a longer name.
  const auto count = [&](std::string_view member) {
    return std::count_if(s.messages.begin(), s.messages.end(),
                         [&](const auto& m) { return m.text.find(member) != std::string::npos; });
  };
  // Both ends are included: 50 a second for 10 s, plus the one at 0.
  EXPECT_EQ(count("\"bv\""), 501);  // samples 0 .. 10 s inclusive
  EXPECT_EQ(count("\"hr\""), 10);
  EXPECT_EQ(count("\"re\""), 10);  // slow signals ride on the first raw message of each second
}

TEST(RelaySimulatorTest, CalmGivesSlowBreathingAndAHighLfHf) {
  // From a cold start, so both have settled for 150 s of their own.
  const Stream calm = ReadStream(Scenario::Calm, 150, 64, 0);
  const Stream stress = ReadStream(Scenario::Stress, 150, 64, 0);
  EXPECT_NEAR(calm.last.heartRate, 62, 5);
  EXPECT_NEAR(stress.last.heartRate, 88, 6);
  // The breathing rate explains the ratios below. Six breaths a minute are 0.1 Hz, inside the
  // usual low-frequency band of heart rate variability (0.04 to 0.15 Hz). Sixteen are about 0.27
  // Hz, in the high-frequency band.
  EXPECT_EQ(calm.last.p1, 6);  // breaths a minute
  EXPECT_EQ(stress.last.p1, 16);
  EXPECT_GT(calm.last.lfDivHfEpoch, 4);
  EXPECT_LT(stress.last.lfDivHfEpoch, 2.5);
  // Compares the two runs as well, since the separate limits of 4 and 2.5 alone would let them lie
  // much closer together.
  EXPECT_GT(calm.last.lfDivHfEpoch, 3 * stress.last.lfDivHfEpoch);
  EXPECT_GT(calm.last.rmssdEpoch, stress.last.rmssdEpoch);
  EXPECT_LT(calm.last.rawGsr, stress.last.rawGsr);
  EXPECT_GT(calm.last.aiHrvPiPercent, stress.last.aiHrvPiPercent);
}

TEST(RelaySimulatorTest, HistoryBringsHeartRateVariabilityFromTheFirstSecondsAndAColdStartHasNone) {
  const Stream warm = ReadStream(Scenario::Calm, 2);
  EXPECT_GT(warm.last.lfHfEpochReceivedAtEpochMs, 0);
  EXPECT_GT(warm.last.lfHfTotalReceivedAtEpochMs, 0);
  EXPECT_GT(warm.last.lfDivHfEpoch, 4);  // the calm person's settled ratio
  EXPECT_EQ(warm.last.sampleTimeMs, 2000);  // the stream's own clock still starts at 0
  // 45 s without history are enough for a heart rate but not yet for a low to high frequency
  // ratio, so both ratio stamps are still 0.
  const Stream cold = ReadStream(Scenario::Calm, 45, 64, 0);
  EXPECT_GT(cold.last.heartRateReceivedAtEpochMs, 0);
  EXPECT_EQ(cold.last.lfHfEpochReceivedAtEpochMs, 0);
  EXPECT_EQ(cold.last.lfHfTotalReceivedAtEpochMs, 0);
}

// The history is the same model run ahead: a warm stream is the cold one joined five minutes in.
TEST(RelaySimulatorTest, AWarmStartIsAColdStartJoinedLater) {
  const double history = RelaySimulator::kDefaultHistorySeconds;
  // Seed, rate and serial must be the same in both, or the texts would differ for reasons other
  // than the start.
  RelaySimulator warm({Scenario::Calm, 64, 5, "S", history});
  RelaySimulator cold({Scenario::Calm, 64, 5, "S", 0});
  std::vector<SimulatedMessage> warmMessages, coldMessages;
  warm.Advance(4, warmMessages);
  // Runs the cold stream through the warm one's history and 4 s further, so its last seconds line
  // up with the warm stream's 1 to 4 s.
  cold.Advance(history + 4, coldMessages);
  // Apart from their times; the first second differs in where the slow signals ride.
  const std::regex times(R"("tmr":"\d+")");
  std::vector<std::string> a, b;
  for (const auto& m : warmMessages)
    if (m.atSeconds >= 1) a.push_back(std::regex_replace(m.text, times, ""));
  for (const auto& m : coldMessages)
    if (m.atSeconds >= history + 1) b.push_back(std::regex_replace(m.text, times, ""));
  // That is 193 raw messages, both ends included, and 4 others: 197. The fixed size also keeps two
  // empty lists from passing as equal.
  ASSERT_EQ(a.size(), 3u * 64 + 1 + 4);  // raw messages 1 .. 4 s, and IBI/HRV ones at 1, 2, 3, 4 s
  EXPECT_EQ(a, b);
}

TEST(RelaySimulatorTest, PulseWaveBeatsAtTheHeartRate) {
  const Stream s = ReadStream(Scenario::Stress, 60);
  // Count systolic upstrokes over the last 30 s: crossings of the wave's midpoint, going up.
  std::vector<int> wave;
  // The first 30 s are left out, so the beats are counted over the same half minute that the
  // division by 2 below stands for.
  for (const auto& sample : s.samples)
    if (sample.hasBvp && sample.sampleTimeMs >= 30000) wave.push_back(sample.rawBvp);
  // 30 s at 64 a second give about 1920 samples; the limit leaves a little room.
  ASSERT_GT(wave.size(), 1900u);
  const auto [low, high] = std::minmax_element(wave.begin(), wave.end());
  const double mid = (*low + *high) / 2.0;
  int beats = 0;
  // A beat counts when one sample is below the midpoint and the next is at or above it, so a wave
  // that stays high is not counted twice. A heart rate of 88 should give about 44.
  for (std::size_t i = 1; i < wave.size(); ++i)
    if (wave[i - 1] < mid && wave[i] >= mid) ++beats;
  EXPECT_NEAR(beats, s.last.heartRate / 2.0, 3);
}

TEST(RelaySimulatorTest, AlternatingSwingsFromCalmToStressAndBack) {
  // One full swing takes 300 s, with the peak half-way at 150 s. The stream below stops right at
  // that peak, so its heart rate should be near the stressed one.
  EXPECT_NEAR(RelaySimulator::StressLevel(Scenario::Alternating, 0), 0, 1e-9);
  EXPECT_NEAR(RelaySimulator::StressLevel(Scenario::Alternating, 150), 1, 1e-9);
  EXPECT_NEAR(RelaySimulator::StressLevel(Scenario::Alternating, 300), 0, 1e-9);
  const Stream s = ReadStream(Scenario::Alternating, 150);
  EXPECT_GT(s.last.heartRate, 80);
}

TEST(RelaySimulatorTest, DropoutStopsTheValuesAndBringsThemBack) {
  const Stream s = ReadStream(Scenario::Dropout, 60);
  double longestGap = 0;
  double previous = 0;
  // Measures the longest time between two messages with values. `previous` starts at 0, so a late
  // first message would count as a gap too.
  for (const SimulatedMessage& m : s.messages) {
    if (m.text.find("\"values\"") == std::string::npos) continue;
    longestGap = std::max(longestGap, m.atSeconds - previous);
    previous = m.atSeconds;
  }
  EXPECT_NEAR(longestGap, 10, 0.1);
  EXPECT_GT(previous, 59);  // values again at the end
  // The stream goes on during the gap and says why there are no values. The clean scenario test
  // expects no errors from this scenario, so the client must not count these messages as failures.
  EXPECT_GT(std::count_if(s.messages.begin(), s.messages.end(),
                          [](const auto& m) { return m.text.find("sensor_lost") != std::string::npos; }),
            5);
}

TEST(RelaySimulatorTest, NoisyMixesRejectedMessagesIntoAGoodStream) {
  const Stream s = ReadStream(Scenario::Noisy, 60);
  EXPECT_GT(s.errors, 20);
  // 60 s at 64 a second give about 3840 raw messages; the limit leaves room for the rejected ones.
  EXPECT_GT(s.updates, 3500);
  // Looks at the generated messages, because the binary ones are never handed to the client and so
  // are not among its errors.
  EXPECT_TRUE(std::any_of(s.messages.begin(), s.messages.end(), [](const auto& m) { return m.binary; }));
}

TEST(RelaySimulatorTest, TheSameSeedGivesTheSameStream) {
  for (double history : {RelaySimulator::kDefaultHistorySeconds, 0.0}) {
    RelaySimulator a({Scenario::Noisy, 64, 11, "A", history});
    RelaySimulator b({Scenario::Noisy, 64, 11, "A", history});
    std::vector<SimulatedMessage> first, second;
    a.Advance(20, first);
    b.Advance(7.3, second);
    // `Advance` takes a time in the stream, not a step: this goes on from 7.3 s to 20 s. Cutting
    // the run at an odd moment must neither lose nor repeat a message, nor change the random
    // sequence.
    b.Advance(20, second);
    // Stops here on different lengths, as the loop below indexes both lists by the first one's
    // size.
    ASSERT_EQ(first.size(), second.size()) << history;
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].text, second[i].text) << history << " " << i;
  }
}

TEST(RelaySimulatorTest, ScenarioNames) {
  EXPECT_EQ(ScenarioFromName("dropout"), Scenario::Dropout);
  EXPECT_EQ(NameOf(Scenario::Noisy), "noisy");
  // An unknown name gives an empty result and not some default scenario.
  EXPECT_FALSE(ScenarioFromName("replay"));
}

}  // namespace
}  // namespace vantrel::relay::simulator
