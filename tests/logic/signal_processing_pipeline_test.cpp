#include "logic/signal_processing_pipeline.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantrel::quest::signals {
namespace {

TEST(NormalizeTest, MapsIntoTheRangeAndClampsOutside) {
  struct Case {
    float value, min, max, expected;
  };
  for (const Case& c : {Case{81, 52, 110, 0.5f}, Case{52, 52, 110, 0}, Case{110, 52, 110, 1}, Case{40, 52, 110, 0},
                        Case{130, 52, 110, 1},
                        // An empty or inverted range divides by 0.0001 instead of failing.
                        Case{5, 5, 5, 0}, Case{0.00005f, 0, 0, 0.5f}, Case{6, 5, 5, 1}, Case{3, 5, 1, 0}}) {
    EXPECT_NEAR(SignalProcessingPipeline::Normalize(c.value, c.min, c.max), c.expected, 1e-3)
        << c.value << " over " << c.min << ".." << c.max;
  }
}

// Every input at its stressed end: each weighted term is zero in both columns.
SignalSample StressedEnds() { return {0, 110, 12, 900, 0, 0, "test"}; }

struct WeightCase {
  const char* name;
  std::function<void(SignalSample&)> calmOne;  // moves one input to its calm end
  float defaultWeight;                          // Simulator and Socket
  float headsetLiveWeight;
};

class PipelineWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(PipelineWeightTest, EachInputCarriesItsModeWeight) {
  const WeightCase& c = GetParam();
  SignalSample sample = StressedEnds();
  c.calmOne(sample);
  for (auto [mode, weight] : {std::pair{SignalInputMode::Simulator, c.defaultWeight},
                              std::pair{SignalInputMode::Socket, c.defaultWeight},
                              std::pair{SignalInputMode::ExistingHeadsetLive, c.headsetLiveWeight}}) {
    SignalProcessingPipeline pipeline;
    const NormalizedSignalState state = pipeline.Process(sample, mode);
    EXPECT_NEAR(state.Calm, weight, 1e-6) << "mode " << static_cast<int>(mode);
    EXPECT_NEAR(state.Stress, 1 - weight, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothColumns, PipelineWeightTest,
    ::testing::Values(WeightCase{"CalmScore", [](SignalSample& s) { s.CalmScore = 1; }, 0.55f, 0.72f},
                      WeightCase{"Hrv", [](SignalSample& s) { s.Hrv = 95; }, 0.2f, 0.12f},
                      WeightCase{"Hr", [](SignalSample& s) { s.Hr = 52; }, 0.1f, 0.06f},
                      WeightCase{"Gsr", [](SignalSample& s) { s.Gsr = 200; }, 0.1f, 0.06f},
                      // 0.9 is the top of the breathing range; the headset's value is used as is.
                      WeightCase{"Breathing", [](SignalSample& s) { s.Breathing = 0.9f; }, 0.05f, 0.9f * 0.04f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PipelineTest, WholeSamplesInBothModes) {
  struct Case {
    const char* what;
    SignalSample sample;
    SignalInputMode mode;
    float calm;
  };
  const SignalSample calmEnd{0, 62, 72, 260, 0.82f, 1, "sim"};
  const SignalSample stressedEnd{0, 92, 18, 780, 0.18f, 0, "sim"};
  for (const Case& c : {Case{"simulator level 1", calmEnd, SignalInputMode::Simulator, 0.913766f},
                        Case{"simulator level 0", stressedEnd, SignalInputMode::Simulator, 0.067635f},
                        Case{"level 1 from the headset", calmEnd, SignalInputMode::ExistingHeadsetLive, 0.944059f},
                        Case{"safe default", SignalSample::SafeDefault("x"), SignalInputMode::Simulator, 0.500721f},
                        Case{"safe default from the headset", SignalSample::SafeDefault("x"),
                             SignalInputMode::ExistingHeadsetLive, 0.500433f}}) {
    SignalProcessingPipeline pipeline;
    EXPECT_NEAR(pipeline.Process(c.sample, c.mode).Calm, c.calm, 2e-6) << c.what;
  }
}

TEST(PipelineTest, OutOfRangeInputsAreClamped) {
  SignalProcessingPipeline pipeline;
  const NormalizedSignalState state =
      pipeline.Process({0, 40, 200, 50, 1.2f, 1.7f, "x"}, SignalInputMode::ExistingHeadsetLive);
  EXPECT_EQ(state.HrNormalized, 0);
  EXPECT_EQ(state.HrvNormalized, 1);
  EXPECT_EQ(state.GsrNormalized, 0);
  EXPECT_EQ(state.BreathingRegularity, 1);
  // Every term at its calm end, the source's score clamped to 1: the weights add up to 1.
  EXPECT_FLOAT_EQ(state.Calm, 1);
  EXPECT_EQ(state.DemoMetricValue, 1);
}

TEST(PipelineTest, SimulatorModeMapsBreathingOverItsRange) {
  SignalProcessingPipeline pipeline;
  SignalSample sample = SignalSample::SafeDefault("x");
  sample.Breathing = 0.3f;
  EXPECT_NEAR(pipeline.Process(sample, SignalInputMode::Simulator).BreathingRegularity, 0.25f, 1e-6);
  EXPECT_NEAR(pipeline.Process(sample, SignalInputMode::ExistingHeadsetLive).BreathingRegularity, 0.3f, 1e-6);
}

TEST(PipelineTest, DemoMetricDependsOnTheMode) {
  SignalSample sample{0, 100, 20, 800, 0.2f, 0.9f, "x"};  // stressed body, calm source score
  SignalProcessingPipeline pipeline;
  const NormalizedSignalState live = pipeline.Process(sample, SignalInputMode::ExistingHeadsetLive);
  EXPECT_EQ(live.DemoMetricName, "regulation_score");
  EXPECT_EQ(live.DemoMetricValue, 0.9f);
  const NormalizedSignalState simulated = pipeline.Process(sample, SignalInputMode::Simulator);
  EXPECT_EQ(simulated.DemoMetricName, "calm_score");
  EXPECT_EQ(simulated.DemoMetricValue, simulated.Calm);
}

TEST(PipelineTest, ResultCarriesTheSampleAndMode) {
  SignalProcessingPipeline pipeline;
  const NormalizedSignalState state = pipeline.Process(SignalSample::SafeDefault("band-7"), SignalInputMode::Socket);
  EXPECT_TRUE(state.IsValid);
  EXPECT_EQ(state.InputMode, SignalInputMode::Socket);
  EXPECT_EQ(state.SourceId, "band-7");
}

TEST(PipelineTest, SmoothingStartsAtHalfAndMovesEightPercentPerSample) {
  SignalProcessingPipeline pipeline;
  const SignalSample calmEnd{0, 62, 72, 260, 0.82f, 1, "sim"};
  const NormalizedSignalState first = pipeline.Process(calmEnd, SignalInputMode::Simulator);
  EXPECT_NEAR(first.SmoothedCalm, 0.5f + 0.08f * (first.Calm - 0.5f), 1e-6);
  EXPECT_NEAR(first.Trend, 0.08f * (first.Calm - 0.5f), 1e-6);

  // The state persists: the next sample starts from the first result, and falls.
  const NormalizedSignalState second = pipeline.Process(StressedEnds(), SignalInputMode::Simulator);
  EXPECT_NEAR(second.SmoothedCalm, first.SmoothedCalm + 0.08f * (0.0f - first.SmoothedCalm), 1e-6);
  EXPECT_NEAR(second.Trend, second.SmoothedCalm - first.SmoothedCalm, 1e-7);
  EXPECT_LT(second.Trend, 0);
}

TEST(PipelineTest, SafeDefaultsAreNeutral) {
  const SignalSample sample = SignalSample::SafeDefault("relay");
  EXPECT_EQ(sample.SourceId, "relay");
  EXPECT_EQ(sample.TimestampUnixMs, 0);

  const NormalizedSignalState state = NormalizedSignalState::SafeDefault();
  EXPECT_FALSE(state.IsValid);
  EXPECT_EQ(state.SourceId, "none");
  EXPECT_EQ(state.InputMode, SignalInputMode::Simulator);
  for (float v : {state.Calm, state.Stress, state.HrNormalized, state.HrvNormalized, state.GsrNormalized,
                  state.BreathingRegularity, state.SmoothedCalm, state.DemoMetricValue})
    EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(state.Trend, 0);
  EXPECT_EQ(state.DemoMetricName, "regulation_score");
}

}  // namespace
}  // namespace vantrel::quest::signals
