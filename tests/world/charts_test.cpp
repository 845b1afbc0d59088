// The live traces and the readout, as the person sees them: line positions and texts.
#include <gmock/gmock.h>

#include "world_fixture.hpp"

namespace vantrel::world_test {
namespace {

// With the headset layout: 0.9 wide; pulse band 0.1 high centred 0.105 above the chart root,
// skin-response band 0.12 high centred 0.105 below it.
constexpr float kHalfWidth = 0.45f;
constexpr float kBvpCentre = 0.105f, kBvpHalfHeight = 0.05f;
constexpr float kGsrCentre = -0.105f, kGsrHalfHeight = 0.06f;

class Charts : public WorldTest {
 protected:
  void SetUp() override { Build(); }

  vorn::LineRenderer& Trace(std::string_view name) {
    return *engine.scene().Find(name)->GetComponent<vorn::LineRenderer>();
  }
  std::string Readout() { return engine.scene().Find("BvpHeartRateText")->GetComponent<vorn::TextMesh>()->text(); }

  // Raw samples 0, 1, 2, ... `count` - 1 (pulse and skin response alike), in messages the
  // client's queue can hold, each drained by a frame.
  void SendRising(int count) {
    for (int first = 0; first < count; first += 500) {
      std::string json = R"({"values":[)";
      for (int v = first; v < std::min(count, first + 500); ++v)
        json += (v > first ? "," : "") + (R"({"bv":")" + std::to_string(v) + R"(","gs":")" + std::to_string(v) + R"("})");
      Send(json + "]}");
      Frame();
    }
  }
};

// Oldest at the left edge, newest at the right, evenly spaced; values rising by one give a
// straight diagonal across the band, which a jump at the ring's seam would break.
void ExpectRisingDiagonal(const vorn::LineRenderer& line, int count, float centre, float halfHeight) {
  ASSERT_EQ(line.positionCount(), count);
  for (int i = 0; i < count; ++i) {
    const vorn::Vector3 p = line.GetPosition(i);
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    ASSERT_NEAR(p.x, -kHalfWidth + 2 * kHalfWidth * t, 1e-5) << i;
    ASSERT_NEAR(p.y, centre - halfHeight + 2 * halfHeight * t, 1e-5) << i;
    ASSERT_EQ(p.z, 0) << i;
  }
}

TEST_F(Charts, RingsWrapWithoutAJumpAndShowTheirNewestValues) {
  SendRising(7300);  // past the skin-response ring's 7200 and the pulse ring's 240
  ExpectRisingDiagonal(Trace("BvpChartLine"), 240, kBvpCentre, kBvpHalfHeight);
  ExpectRisingDiagonal(Trace("GsrChartLine"), 1200, kGsrCentre, kGsrHalfHeight);
}

TEST_F(Charts, IdenticalValuesGiveAFlatTraceInTheMiddleOfItsBand) {
  for (int i = 0; i < 5; ++i) SendRaw(700, -40);
  Frame();
  for (auto [name, centre] : {std::pair{"BvpChartLine", kBvpCentre}, std::pair{"GsrChartLine", kGsrCentre}}) {
    const auto& line = Trace(name);
    ASSERT_EQ(line.positionCount(), 5) << name;
    for (const auto& p : line.positions()) EXPECT_NEAR(p.y, centre, 1e-6) << name;
  }
}

TEST_F(Charts, OneValueHidesATraceAndTwoSpanTheFullWidth) {
  SendRaw(10, 20);
  Frame();
  EXPECT_EQ(Trace("BvpChartLine").positionCount(), 0);
  SendRaw(30, 10);
  Frame();
  const auto& bvp = Trace("BvpChartLine");
  ASSERT_EQ(bvp.positionCount(), 2);
  EXPECT_THAT(bvp.GetPosition(0), NearVector(-kHalfWidth, kBvpCentre - kBvpHalfHeight, 0));
  EXPECT_THAT(bvp.GetPosition(1), NearVector(kHalfWidth, kBvpCentre + kBvpHalfHeight, 0));
  const auto& gsr = Trace("GsrChartLine");
  ASSERT_EQ(gsr.positionCount(), 2);
  EXPECT_FLOAT_EQ(gsr.GetPosition(0).y, kGsrCentre + kGsrHalfHeight);  // falling: 20, then 10
}

TEST_F(Charts, SkinValueFromTheSnapshotIsChartedOnceAndNotBesideItsRawSample) {
  // With a raw sample, the snapshot's stamp equals the sample's: one value, not two.
  SendRaw(1, 100);
  Frames(3);
  EXPECT_EQ(Trace("GsrChartLine").positionCount(), 0);

  // Without raw samples, each new skin value reaches the ring through the snapshot, once.
  client->SetCaptureGraphHistory(false);
  host.epochMs += 10;
  SendGsr(200);
  Frames(5);
  EXPECT_EQ(Trace("GsrChartLine").positionCount(), 2);
  host.epochMs += 10;
  SendGsr(300);
  Frames(5);
  EXPECT_EQ(Trace("GsrChartLine").positionCount(), 3);
  EXPECT_EQ(Trace("BvpChartLine").positionCount(), 0);  // the pulse ring got one value only
}

TEST_F(Charts, APulseOnlySampleChartsTheHeldSkinValueOnceNotAgainFromTheSnapshot) {
  SendGsr(500);
  Frame();
  for (int i = 0; i < 10; ++i) {
    Send(R"({"values":[{"bv":")" + std::to_string(2000 + i) + R"("}]})");
    Frame();
  }
  // Each raw sample adds one value to both rings, the skin ring's being the value the snapshot
  // still holds: 11 each. The unchanged snapshot value adds nothing.
  EXPECT_EQ(Trace("BvpChartLine").positionCount(), 11);
  EXPECT_EQ(Trace("GsrChartLine").positionCount(), 11);
}

struct ReadoutCase {
  const char* message;
  const char* text;
};

class Readout : public Charts, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(Readout, ShowsHeartRateAndTheFirstPositiveLfHf) {
  Frame();
  EXPECT_EQ(Charts::Readout(), "HR: --  LF/HF: --");
  Send(GetParam().message);
  Frame();
  EXPECT_EQ(Charts::Readout(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Readout,
    ::testing::Values(ReadoutCase{R"({"values":[{"hr":"0","l_d_hf_p_t":"0"}]})", "HR: --  LF/HF: --"},
                      ReadoutCase{R"({"values":[{"hr":"72","l_d_hf_p_t":"0","l_d_hf_p_e":"1.234"}]})",
                                  "HR: 72  LF/HF: 1.23"},
                      ReadoutCase{R"({"values":[{"hr":"64","l_d_hf_p_t":"2.5","l_d_hf_p_e":"1.1"}]})",
                                  "HR: 64  LF/HF: 2.50"},
                      ReadoutCase{R"({"values":[{"hr":"118"}]})", "HR: 118  LF/HF: --"}));

TEST_F(Charts, CapacitiesAreClampedAndAnUnsetSkinCapacityTakesTheCommonOne) {
  runtime->BvpChartSampleCapacity = 5;
  runtime->GsrChartSampleCapacity = 0;
  runtime->ChartSampleCapacity = 50000;
  runtime->CreateLiveSignalCharts();
  EXPECT_EQ(runtime->BvpChartSampleCapacity, 32);
  EXPECT_EQ(runtime->GsrChartSampleCapacity, 12000);
  SendRising(40);
  ExpectRisingDiagonal(Trace("BvpChartLine"), 32, kBvpCentre, kBvpHalfHeight);
}

TEST(ChronologicalSample, CountsFromTheOldestOnceTheRingIsFull) {
  const std::vector<std::int32_t> ring{40, 50, 10, 20, 30};  // full, next slot 2
  std::vector<std::int32_t> read;
  for (int i = 0; i < 5; ++i) read.push_back(VantrelVornRuntime::GetChronologicalSample(ring, 5, 2, i));
  EXPECT_THAT(read, ::testing::ElementsAre(10, 20, 30, 40, 50));
  EXPECT_EQ(VantrelVornRuntime::GetChronologicalSample(ring, 3, 3, 1), 50);  // not full: slot = index
}

}  // namespace
}  // namespace vantrel::world_test
