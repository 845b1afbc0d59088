#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "telemetry/pico_headset_telemetry.hpp"

namespace vantrel {
namespace {

using T = PicoHeadsetTelemetry;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint8_t kUntouched = 0xAB;

// Encoders write into a pre-filled buffer, so "wrote nothing" is visible as untouched bytes.
std::vector<std::uint8_t> Buffer(size_t n) { return std::vector<std::uint8_t>(n, kUntouched); }

std::vector<std::int16_t> Words(const std::vector<std::uint8_t>& b) {
  std::vector<std::int16_t> words;
  for (size_t i = 0; i + 1 < b.size(); i += 2) words.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
  return words;
}

TEST(Put16, WritesLowSixteenBitsLittleEndian) {
  auto b = Buffer(6);
  T::Put16(b, 0, 0x12345);
  T::Put16(b, 2, -1);
  T::Put16(b, 4, -32767);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0x45, 0x23, 0xFF, 0xFF, 0x01, 0x80}));
}

struct VectorCase {
  const char* name;
  vorn::Vector3 v;
  float scale;
  bool written;
  std::array<std::int16_t, 3> words;
};
class PutVectorCases : public ::testing::TestWithParam<VectorCase> {};

TEST_P(PutVectorCases, EncodesOrRefusesWhole) {
  const VectorCase& c = GetParam();
  auto b = Buffer(8);
  EXPECT_EQ(T::PutVector(b, 1, c.v, c.scale), c.written);
  EXPECT_EQ(b[0], kUntouched);
  EXPECT_EQ(b[7], kUntouched);
  if (c.written) {
    const std::vector<std::uint8_t> payload(b.begin() + 1, b.begin() + 7);
    EXPECT_EQ(Words(payload), std::vector<std::int16_t>(c.words.begin(), c.words.end()));
  } else {
    EXPECT_EQ(b, Buffer(8));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutVectorCases,
    ::testing::Values(VectorCase{"at_limit", {32.767f, -32.767f, 0}, 1000, true, {32767, -32767, 0}},
                      VectorCase{"past_limit", {32.768f, 0, 0}, 1000, false, {}},
                      VectorCase{"past_limit_negative", {0, 0, -32.768f}, 1000, false, {}},
                      // -1.2345f * 1000 is exactly -1234.5 in single precision (double would be
                      // -1234.50005), and half to even gives -1234.
                      VectorCase{"single_precision_product", {-1.2345f, 0.25f, 1.0f}, 1000, true, {-1234, 250, 1000}},
                      VectorCase{"gaze_point_scale", {0.00015f, -0.0012f, 0.03f}, 10000, true, {2, -12, 300}},
                      VectorCase{"nan", {0, kNaN, 0}, 1000, false, {}},
                      VectorCase{"infinite", {kInf, 0, 0}, 1000, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuaternionCase {
  const char* name;
  vorn::Quaternion q;  // glm order: w, x, y, z
  bool written;
  int leftOut;
  std::array<std::int16_t, 3> words;
};
class PutQuaternionCases : public ::testing::TestWithParam<QuaternionCase> {};

TEST_P(PutQuaternionCases, SmallestThree) {
  const QuaternionCase& c = GetParam();
  auto b = Buffer(6);
  int flags = 0x0004;
  EXPECT_EQ(T::PutQuaternion(b, 0, c.q, flags), c.written);
  if (c.written) {
    EXPECT_EQ(flags, 0x0004 | (c.leftOut << 11));
    EXPECT_EQ(Words(b), std::vector<std::int16_t>(c.words.begin(), c.words.end()));
  } else {
    EXPECT_EQ(flags, 0x0004);
    EXPECT_EQ(b, Buffer(6));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutQuaternionCases,
    ::testing::Values(QuaternionCase{"identity", {1, 0, 0, 0}, true, 3, {0, 0, 0}},
                      QuaternionCase{"negative_identity", {-1, 0, 0, 0}, true, 3, {0, 0, 0}},
                      QuaternionCase{"unnormalised", {2, 0, 0, 0}, true, 3, {0, 0, 0}},
                      // All equal: the earliest (x) is left out; round(0.5 * sqrt2 * 32767) = 23170.
                      QuaternionCase{"tie_keeps_first", {0.5f, 0.5f, 0.5f, 0.5f}, true, 0, {23170, 23170, 23170}},
                      // |y| = |z|: y is left out, and being negative flips the others' signs.
                      QuaternionCase{"negative_largest", {0.1f, 0.1f, -0.7f, 0.7f}, true, 1, {-4634, -32438, -4634}},
                      QuaternionCase{"negative_w", {-0.7f, 0.3f, 0.4f, 0.5f}, true, 3, {-13972, -18629, -23286}},
                      QuaternionCase{"zero", {0, 0, 0, 0}, false, 0, {}},
                      QuaternionCase{"nearly_zero", {0, 0.001f, 0.001f, 0}, false, 0, {}},
                      QuaternionCase{"nan", {1, 0, kNaN, 0}, false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DirectionCase {
  const char* name;
  vorn::Vector3 v;
  bool written;
  std::int16_t azimuth, elevation;
};
class PutDirectionCases : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(PutDirectionCases, AzimuthAndElevation) {
  const DirectionCase& c = GetParam();
  auto b = Buffer(4);
  EXPECT_EQ(T::PutDirection(b, 0, c.v), c.written);
  if (c.written)
    EXPECT_EQ(Words(b), (std::vector<std::int16_t>{c.azimuth, c.elevation}));
  else
    EXPECT_EQ(b, Buffer(4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutDirectionCases,
    ::testing::Values(DirectionCase{"forward", {0, 0, 1}, true, 0, 0},
                      DirectionCase{"right_half_rounds_to_even", {1, 0, 0}, true, 16384, 0},
                      DirectionCase{"left", {-1, 0, 0}, true, -16384, 0},
                      DirectionCase{"down", {0, -1, 0}, true, 0, -32767},
                      DirectionCase{"backward", {0, 0, -1}, true, 32767, 0},
                      DirectionCase{"normalised_first", {0, 0, 5}, true, 0, 0},
                      DirectionCase{"diagonal", {1, 1, 1}, true, 8192, 12839},
                      DirectionCase{"too_short", {0.001f, 0.001f, 0}, false, 0, 0},
                      DirectionCase{"zero", {0, 0, 0}, false, 0, 0},
                      DirectionCase{"nan", {kNaN, 0, 1}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PutDirection, DownIsWrittenAsTheBytesOfMinusFullScale) {
  auto b = Buffer(4);
  ASSERT_TRUE(T::PutDirection(b, 0, {0, -1, 0}));
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x80}));
}

struct ScalarCase {
  float v;
  bool written;
  int value;
};

class PutPupilCases : public ::testing::TestWithParam<ScalarCase> {};
TEST_P(PutPupilCases, HundredthsUpToTwenty) {
  auto b = Buffer(2);
  EXPECT_EQ(T::PutPupil(b, 0, GetParam().v), GetParam().written);
  if (GetParam().written)
    EXPECT_EQ(b[0] | (b[1] << 8), GetParam().value);
  else
    EXPECT_EQ(b, Buffer(2));
}
INSTANTIATE_TEST_SUITE_P(Cases, PutPupilCases,
                         ::testing::Values(ScalarCase{20, true, 2000}, ScalarCase{3.5f, true, 350},
                                           ScalarCase{0.125f, true, 12},  // 12.5 to even
                                           ScalarCase{20.01f, false, 0}, ScalarCase{0, false, 0},
                                           ScalarCase{-2, false, 0}, ScalarCase{kNaN, false, 0},
                                           ScalarCase{kInf, false, 0}));

class PutOpennessCases : public ::testing::TestWithParam<ScalarCase> {};
TEST_P(PutOpennessCases, OneByteOfTwoFiftyFifths) {
  auto b = Buffer(1);
  EXPECT_EQ(T::PutOpenness(b, 0, GetParam().v), GetParam().written);
  EXPECT_EQ(b[0], GetParam().written ? GetParam().value : kUntouched);
}
INSTANTIATE_TEST_SUITE_P(Cases, PutOpennessCases,
                         ::testing::Values(ScalarCase{1, true, 255}, ScalarCase{0.5f, true, 128},  // 127.5 to even
                                           ScalarCase{0, true, 0}, ScalarCase{1.01f, false, 0},
                                           ScalarCase{-0.01f, false, 0}, ScalarCase{kNaN, false, 0}));

TEST(PutTimeOffset, TenthsOfMillisecondsRoundedHalfToEven) {
  const std::pair<std::int64_t, int> cases[] = {{0, 0}, {149, 1}, {150, 2}, {250, 2}, {999'999, 10000}};
  for (const auto& [elapsed, units] : cases) {
    auto b = Buffer(2);
    T::PutTimeOffset(b, 5'000'000 + elapsed, 5'000'000);
    EXPECT_EQ(b[0] | (b[1] << 8), units) << elapsed << " us";
  }
}

TEST(BreathingPhaseByte, MinusOneBecomes255) {
  EXPECT_EQ(T::BreathingPhaseByte(-1), 255);
  EXPECT_EQ(T::BreathingPhaseByte(3), 3);
  EXPECT_EQ(T::BreathingPhaseByte(255), 255);
}

struct LumaCase {
  std::uint8_t r, g, b, luma;
};
class LuminanceCases : public ::testing::TestWithParam<LumaCase> {};
TEST_P(LuminanceCases, SinglePrecisionHalfToEven) {
  const LumaCase& c = GetParam();
  EXPECT_EQ(T::LuminanceByte(c.r, c.g, c.b), c.luma);
}
// The fractional cases were found by evaluating the sum in single precision: double precision
// would give 181.49999..., 100.49999... and 62.5 for the last three and so different bytes.
INSTANTIATE_TEST_SUITE_P(Cases, LuminanceCases,
                         ::testing::Values(LumaCase{0, 0, 0, 0}, LumaCase{255, 255, 255, 255},
                                           LumaCase{255, 0, 0, 54}, LumaCase{0, 0, 255, 18},
                                           LumaCase{0, 14, 76, 16}, LumaCase{0, 41, 44, 32},
                                           LumaCase{2, 234, 190, 182}, LumaCase{3, 126, 135, 101},
                                           LumaCase{13, 81, 25, 63}));

TEST(LuminanceGrid, OneBytePerPixelInDeliveryOrderIgnoringAlpha) {
  std::array<std::uint8_t, 4 * 64> rgba{};
  for (int i = 0; i < 64; ++i) {
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = static_cast<std::uint8_t>(4 * i);
    rgba[4 * i + 3] = static_cast<std::uint8_t>(255 - i);
  }
  std::array<std::uint8_t, 64> grid{};
  T::LuminanceGrid(rgba, grid);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(grid[i], 4 * i) << "pixel " << i;
}

}  // namespace
}  // namespace vantrel
