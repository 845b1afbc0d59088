// The HRV measures the relay simulator reports.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "relay/simulator/hrv_analysis.hpp"

namespace vantrel::relay::simulator {
namespace {

TEST(HrvAnalysisTest, TimeDomainOfASmallSeries) {
  const std::vector<Beat> beats = {{0.8, 800}, {1.65, 850}, {2.45, 800}, {3.35, 900}};
  const HrvMeasures m = AnalyseBeats(beats);
  EXPECT_EQ(m.beats, 4);
  EXPECT_DOUBLE_EQ(m.meanRrMs, 837.5);
  EXPECT_NEAR(m.sdnnMs, std::sqrt((37.5 * 37.5 * 2 + 12.5 * 12.5 + 62.5 * 62.5) / 3), 1e-9);
  EXPECT_NEAR(m.rmssdMs, std::sqrt((50.0 * 50 + 50 * 50 + 100 * 100) / 3), 1e-9);
  EXPECT_EQ(m.nn50, 1);  // a difference of exactly 50 ms does not count
  EXPECT_FALSE(m.hasSpectrum);
}

// Beats at 75 bpm whose intervals swing by `amplitudeMs` at `hz`.
std::vector<Beat> ModulatedBeats(double hz, double amplitudeMs, double seconds) {
  std::vector<Beat> beats;
  for (double t = 0; t < seconds;) {
    const double rr = 800 + amplitudeMs * std::sin(2 * std::numbers::pi * hz * t);
    t += rr / 1000;
    beats.push_back({t, rr});
  }
  return beats;
}

struct BandCase {
  double hz;
  bool inLf;
};

class HrvSpectrumTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(HrvSpectrumTest, ASwingShowsInItsBandWithItsPower) {
  const BandCase& c = GetParam();
  const HrvMeasures m = AnalyseBeats(ModulatedBeats(c.hz, 40, 120));
  ASSERT_TRUE(m.hasSpectrum);
  // A sine of amplitude A has a variance of A^2 / 2.
  const double inBand = c.inLf ? m.lfPower : m.hfPower;
  const double outOfBand = c.inLf ? m.hfPower : m.lfPower;
  EXPECT_NEAR(inBand, 800, 120) << c.hz;
  EXPECT_LT(outOfBand, 40) << c.hz;
  EXPECT_NEAR(c.inLf ? m.lfPeakHz : m.hfPeakHz, c.hz, 0.01);
  EXPECT_NEAR(m.LfNormalized() + m.HfNormalized(), 100, 1e-9);
  EXPECT_NEAR(m.VlfPercent() + m.LfPercent() + m.HfPercent(), 100, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Bands, HrvSpectrumTest,
                         ::testing::Values(BandCase{0.1, true}, BandCase{0.06, true}, BandCase{0.25, false},
                                           BandCase{0.33, false}));

TEST(HrvAnalysisTest, SlowBreathingRaisesLfOverHf) {
  // The same sinus arrhythmia at 6 and at 15 breaths a minute.
  const HrvMeasures slow = AnalyseBeats(ModulatedBeats(0.1, 40, 120));
  const HrvMeasures fast = AnalyseBeats(ModulatedBeats(0.25, 40, 120));
  EXPECT_GT(slow.LfHf(), 10);
  EXPECT_LT(fast.LfHf(), 0.1);
}

TEST(HrvAnalysisTest, ALinearTrendIsNoVariability) {
  std::vector<Beat> beats;
  for (double t = 0, rr = 700; t < 120; rr += 0.5) beats.push_back({t += rr / 1000, rr});
  const HrvMeasures m = AnalyseBeats(beats);
  ASSERT_TRUE(m.hasSpectrum);
  EXPECT_LT(m.Total(), 1.0);
}

}  // namespace
}  // namespace vantrel::relay::simulator
