#include "logic/simulator_signal_input_source.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "vorn/core/engine.hpp"

namespace vantrel::quest::signals {
namespace {

class SimulatorTest : public ::testing::Test {
 protected:
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  SimulatorSignalInputSource& simulator = engine.scene().CreateNode("Demo").AddComponent<SimulatorSignalInputSource>();

  // Runs frames at 75 Hz; the engine's first frame is at scene time 0 whatever the clock says.
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      clock.Advance(1.0 / 75);
      engine.Step();
    }
  }
};

TEST_F(SimulatorTest, StatusFollowsTheLifecycleAndReadsNeverFail) {
  EXPECT_EQ(simulator.Status(), "");
  EXPECT_FALSE(simulator.IsConnected());
  simulator.InitializeSource();
  EXPECT_EQ(simulator.Status(), "simulator_ready");
  EXPECT_TRUE(simulator.IsConnected());

  RunFrames(1);
  SignalSample sample;
  EXPECT_TRUE(simulator.TryReadLatest(sample));
  EXPECT_EQ(simulator.Status(), "sim calm=0.58 stress=0.42");

  simulator.ShutdownSource();
  EXPECT_EQ(simulator.Status(), "simulator_stopped");
  EXPECT_FALSE(simulator.IsConnected());
  // A stopped simulator still delivers: reads do not look at the connection.
  EXPECT_TRUE(simulator.TryReadLatest(sample));
  EXPECT_EQ(simulator.Status(), "sim calm=0.58 stress=0.42");
}

struct LevelCase {
  const char* name;
  bool autoWave;
  float manualCalm;
  int frames;  // at 75 Hz; frame 1 is at scene time 0
  float level;
  const char* status;
};

class SimulatorLevelTest : public SimulatorTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SimulatorLevelTest, LevelDrivesStatusAndCalmScore) {
  const LevelCase& c = GetParam();
  simulator.UseAutoWave = c.autoWave;
  simulator.ManualCalm = c.manualCalm;
  RunFrames(c.frames);
  SignalSample sample;
  ASSERT_TRUE(simulator.TryReadLatest(sample));
  EXPECT_NEAR(sample.CalmScore, c.level, 1e-3);
  EXPECT_EQ(simulator.Status(), c.status);
  EXPECT_EQ(sample.SourceId, "simulator");
}

// The default wave: 0.58 +- 0.28 at 0.18 cycles per second (peak after 1.39 s, trough after 4.17 s).
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorLevelTest,
    ::testing::Values(LevelCase{"WaveStart", true, 0.55f, 1, 0.58f, "sim calm=0.58 stress=0.42"},
                      LevelCase{"WavePeak", true, 0.55f, 105, 0.86f, "sim calm=0.86 stress=0.14"},
                      LevelCase{"WaveTrough", true, 0.55f, 313, 0.30f, "sim calm=0.30 stress=0.70"},
                      LevelCase{"Manual", false, 0.55f, 105, 0.55f, "sim calm=0.55 stress=0.45"},
                      LevelCase{"ManualAboveOne", false, 1.4f, 1, 1, "sim calm=1.00 stress=0.00"},
                      LevelCase{"ManualBelowZero", false, -0.2f, 1, 0, "sim calm=0.00 stress=1.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, SampleSpansTheStressedToCalmEnds) {
  struct Case {
    float level, hr, hrv, gsr, breathing;
  };
  simulator.UseAutoWave = false;
  RunFrames(1);
  for (const Case& c : {Case{0, 92, 18, 780, 0.18f}, Case{0.5f, 77, 45, 520, 0.5f}, Case{1, 62, 72, 260, 0.82f}}) {
    simulator.ManualCalm = c.level;
    SignalSample sample;
    const auto before = std::chrono::system_clock::now();
    ASSERT_TRUE(simulator.TryReadLatest(sample));
    const auto after = std::chrono::system_clock::now();
    EXPECT_FLOAT_EQ(sample.Hr, c.hr) << c.level;
    EXPECT_FLOAT_EQ(sample.Hrv, c.hrv) << c.level;
    EXPECT_FLOAT_EQ(sample.Gsr, c.gsr) << c.level;
    EXPECT_FLOAT_EQ(sample.Breathing, c.breathing) << c.level;
    EXPECT_EQ(sample.CalmScore, c.level);
    using std::chrono::milliseconds;
    EXPECT_GE(sample.TimestampUnixMs, std::chrono::duration_cast<milliseconds>(before.time_since_epoch()).count());
    EXPECT_LE(sample.TimestampUnixMs, std::chrono::duration_cast<milliseconds>(after.time_since_epoch()).count());
  }
}

TEST_F(SimulatorTest, WaveRunsOnScaledTime) {
  engine.time().SetTimeScale(0);
  RunFrames(105);  // the peak, had time been running
  SignalSample sample;
  simulator.TryReadLatest(sample);
  EXPECT_EQ(simulator.Status(), "sim calm=0.58 stress=0.42");
}

}  // namespace
}  // namespace vantrel::quest::signals
