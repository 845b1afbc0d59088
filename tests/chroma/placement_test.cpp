// The screen's direction, distance and speed, and the volume levels, as plain numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chroma/chroma_placement.hpp"
#include "chroma/pico_chroma_video.hpp"

namespace vantrel::pico {
namespace {

using namespace PicoChromaPlacement;

TEST(ChromaPlacement, TheDirectionIsTheHeadingRaisedByTwentyTwoAndAHalfDegrees) {
  for (const vorn::Vector3 forward : {vorn::Vector3(0, 0, 1), vorn::Vector3(3, -2, 0), vorn::Vector3(-1, 0.5f, -1)}) {
    const vorn::Vector3 d = ElevatedForward(forward);
    EXPECT_NEAR(vorn::math::Magnitude(d), 1, 1e-5f);
    EXPECT_NEAR(std::asin(d.y) * vorn::math::kRad2Deg, ElevationDegrees, 1e-3f);
    // Same heading as the forward direction.
    EXPECT_NEAR(std::atan2(d.x, d.z), std::atan2(forward.x, forward.z), 1e-5f);
  }
  // Looking straight up or down gives no heading: the world's forward stands in.
  const vorn::Vector3 up = ElevatedForward({0, 1, 0.05f});
  EXPECT_NEAR(up.x, 0, 1e-6f);
  EXPECT_NEAR(up.z, 0.9238795f, 1e-6f);
}

struct RatioCase {
  const char* name;
  double ratio;
  bool valid;
  float distance;
};

class RatioDistance : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RatioDistance, NearerAsTheRatioRisesAndFarForNoValidRatio) {
  EXPECT_EQ(ValidRatio(GetParam().ratio), GetParam().valid);
  EXPECT_NEAR(DistanceForRatio(GetParam().ratio), GetParam().distance, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, RatioDistance,
    ::testing::Values(RatioCase{"Zero", 0, true, 8}, RatioCase{"Ten", 10, true, 5.25f},
                      RatioCase{"Twenty", 20, true, 2.5f}, RatioCase{"Forty", 40, true, 2.5f},
                      RatioCase{"Negative", -0.5, false, 8},
                      RatioCase{"NaN", std::numeric_limits<double>::quiet_NaN(), false, 8},
                      RatioCase{"Infinite", std::numeric_limits<double>::infinity(), false, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChromaPlacement, StepsAtMostOneMetreASecondAndATenthOfASecondAFrame) {
  EXPECT_FLOAT_EQ(StepDistance(8, 5.25f, 0.05f), 7.95f);
  EXPECT_FLOAT_EQ(StepDistance(5.25f, 8, 0.05f), 5.3f);
  EXPECT_FLOAT_EQ(StepDistance(8, 2.5f, 2.0f), 7.9f);  // a stalled frame moves a tenth
  EXPECT_FLOAT_EQ(StepDistance(5.3f, 5.25f, 0.1f), 5.25f);  // never past the target
  EXPECT_FLOAT_EQ(StepDistance(6, 2.5f, -1), 6);
}

TEST(ChromaVolume, LevelsAreFourDecibelsApartAndClamped) {
  struct Case {
    int level;
    float gain;
  };
  for (const Case c : {Case{0, 0}, Case{10, 1}, Case{15, 1}, Case{-3, 0}, Case{6, 0.15848932f}, Case{1, 0.015848932f}})
    EXPECT_NEAR(PicoChromaVideo::VolumeGain(c.level), c.gain, 1e-7f) << "level " << c.level;
}

}  // namespace
}  // namespace vantrel::pico
