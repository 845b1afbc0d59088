#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_record.hpp"

namespace vantrel {
namespace {

namespace layout = telemetry_record;
using Record = std::array<std::uint8_t, PicoHeadsetTelemetry::RecordBytes>;

int Word(const Record& r, int offset) { return r[offset] | (r[offset + 1] << 8); }

TEST(EncodeTelemetryRecord, EmptySampleCarriesOnlyTimeFlagsAndReservedWords) {
  Record record;
  record.fill(0x5A);  // a record buffer reused from the previous packet
  TelemetrySample sample;
  sample.firstRecordUs = 1'000'000;
  sample.timeUs = 1'016'650;
  EXPECT_EQ(EncodeTelemetryRecord(sample, record), 0);
  Record expected{};
  expected[0] = 166;  // 166.5 tenths of a millisecond, to even
  expected[42] = expected[43] = expected[44] = expected[45] = 0xFF;
  EXPECT_EQ(record, expected);
}

TEST(EncodeTelemetryRecord, FullSampleSetsEveryWrittenFlag) {
  TelemetrySample sample;
  sample.head = TelemetryPose{{0.1f, 1.6f, -0.2f}, vorn::math::Identity()};
  for (TelemetryEyeSample* eye : {&sample.left, &sample.right}) {
    eye->gazeDirection = vorn::Vector3{0, 0, 1};
    eye->gazePoint = vorn::Vector3{0.03f, 0, 0};
    eye->pupil = 3.5f;
    eye->openness = 1;
  }
  sample.combinedGazeDirection = vorn::Vector3{0, 0, 1};
  sample.combinedGazePoint = vorn::Vector3{0, 0, 0};
  sample.proximity = 0;
  sample.ticksSkipped = true;
  Record record{};
  const int flags = EncodeTelemetryRecord(sample, record);
  // Every bit but the other proximity status, with the identity's left-out index 3 in bits 11-12.
  EXPECT_EQ(flags, 0xFFFF & ~layout::kFlagProximity1);
  EXPECT_EQ(Word(record, layout::kFlags), flags);
  EXPECT_EQ(Word(record, layout::kHeadPosition + 2), 1600);
  EXPECT_EQ(Word(record, layout::kRightPupil), 350);
  EXPECT_EQ(record[layout::kRightOpenness], 255);
}

TEST(EncodeTelemetryRecord, RefusedValuesLeaveTheirFlagsClear) {
  TelemetrySample sample;
  // Position fits but the rotation is degenerate: the position bytes stay, the pose flag does not.
  sample.head = TelemetryPose{{1, 2, 3}, vorn::Quaternion{0, 0, 0, 0}};
  sample.left.gazeDirection = vorn::Vector3{0, 0, 0};
  sample.left.pupil = 25;
  sample.right.openness = std::numeric_limits<float>::quiet_NaN();
  sample.combinedGazePoint = vorn::Vector3{4, 0, 0};  // 4 m is beyond the 0.1 mm range
  Record record{};
  EXPECT_EQ(EncodeTelemetryRecord(sample, record), 0);
  EXPECT_EQ(Word(record, layout::kHeadPosition), 1000);
  EXPECT_EQ(Word(record, layout::kHeadRotation), 0);
  EXPECT_EQ(Word(record, layout::kLeftPupil), 0);

  sample.head->position = {32.768f, 0, 0};  // out of range: the rotation is not even tried
  sample.head->rotation = vorn::math::Identity();
  EXPECT_EQ(EncodeTelemetryRecord(sample, record) & (layout::kFlagHeadPose | layout::kRotationIndexMask), 0);
}

TEST(EncodeTelemetryRecord, ProximityStatusBits) {
  const std::pair<int, int> cases[] = {
      {0, layout::kFlagProximity0}, {1, layout::kFlagProximity1}, {2, 0}, {-1, 0}};
  for (const auto& [status, bits] : cases) {
    TelemetrySample sample;
    sample.proximity = status;
    Record record{};
    EXPECT_EQ(EncodeTelemetryRecord(sample, record), bits) << "status " << status;
    const auto decoded = DecodeTelemetryRecord(record, 0);
    EXPECT_EQ(decoded.proximity.has_value(), bits != 0);
  }
}

TEST(DecodeTelemetryRecord, ReadsBackTheDocumentedExamples) {
  TelemetrySample sample;
  sample.firstRecordUs = 7'000'000;
  sample.timeUs = 7'250'000;
  sample.head = TelemetryPose{{32.767f, 0, -1}, vorn::Quaternion{-1, 0, 0, 0}};
  sample.left.gazeDirection = vorn::Vector3{0, -1, 0};
  sample.right.gazeDirection = vorn::Vector3{1, 0, 0};
  sample.left.pupil = 20;
  sample.left.openness = 0.5f;
  Record record{};
  EncodeTelemetryRecord(sample, record);
  const DecodedTelemetryRecord r = DecodeTelemetryRecord(record, sample.firstRecordUs);
  EXPECT_EQ(r.timeUs, 7'250'000);
  ASSERT_TRUE(r.headPosition && r.headRotation);
  EXPECT_DOUBLE_EQ(r.headPosition->x, 32.767);
  EXPECT_DOUBLE_EQ(r.headPosition->z, -1);
  // (0, 0, 0, -1) is the identity: it comes back with the positive w.
  EXPECT_DOUBLE_EQ(r.headRotation->w, 1);
  EXPECT_DOUBLE_EQ(r.headRotation->x, 0);
  ASSERT_TRUE(r.left.gazeDirection && r.right.gazeDirection);
  EXPECT_DOUBLE_EQ(r.left.gazeDirection->elevationDegrees, -90);
  EXPECT_NEAR(r.left.gazeDirection->unit.y, -1, 1e-12);
  EXPECT_NEAR(r.right.gazeDirection->azimuthDegrees, 90, 180.0 / 32767);
  EXPECT_NEAR(r.right.gazeDirection->unit.x, 1, 1e-6);
  EXPECT_DOUBLE_EQ(*r.left.pupilMm, 20);
  EXPECT_DOUBLE_EQ(*r.left.openness, 128.0 / 255);
  EXPECT_FALSE(r.right.pupilMm || r.right.openness || r.left.gazePoint || r.combinedGazeDirection ||
               r.combinedGazePoint || r.proximity);
}

// Angle between two directions, in radians.
double Angle(const glm::dvec3& a, const glm::dvec3& b) {
  return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0, 1.0));
}

TEST(TelemetryRecordRoundTrip, RandomValuesComeBackWithinTheirQuantisationStep) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> position(-32.7f, 32.7f), unit(-1, 1), point(-0.05f, 0.05f),
      pupil(0.01f, 20), openness(0, 1);
  auto direction = [&] {
    vorn::Vector3 v;
    do v = {unit(random), unit(random), unit(random)};
    while (glm::dot(v, v) < 0.01f);
    return v;
  };
  // Half a step of each encoding, plus the single-precision error of the value itself.
  const double positionStep = 0.5 / 1000 + 4e-6, pointStep = 0.5 / 10000 + 1e-8;
  const double quaternionStep = 0.5 / (std::numbers::sqrt2 * 32767);
  // Half a step in azimuth and in elevation, combined.
  const double angleStep = std::hypot(std::numbers::pi / 32767, std::numbers::pi / 2 / 32767) / 2 + 1e-6;

  for (int i = 0; i < 2000; ++i) {
    TelemetrySample s;
    s.firstRecordUs = 123'456'789;
    s.timeUs = s.firstRecordUs + std::uniform_int_distribution<int>(0, 999'999)(random);
    const vorn::Vector3 axis = direction();
    s.head = TelemetryPose{{position(random), position(random), position(random)},
                           vorn::math::AngleAxis(unit(random) * 360, axis)};
    s.left = {direction(), vorn::Vector3{point(random), point(random), point(random)}, pupil(random), openness(random)};
    s.right = {direction(), vorn::Vector3{point(random), point(random), point(random)}, pupil(random), openness(random)};
    s.combinedGazeDirection = direction();
    s.combinedGazePoint = vorn::Vector3{point(random), point(random), point(random)};
    Record record{};
    ASSERT_EQ(EncodeTelemetryRecord(s, record) & 0x6000, 0x6000);
    const DecodedTelemetryRecord r = DecodeTelemetryRecord(record, s.firstRecordUs);
    SCOPED_TRACE("sample " + std::to_string(i));

    EXPECT_LE(std::abs(r.timeUs - s.timeUs), 50);
    ASSERT_TRUE(r.headPosition && r.headRotation);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((*r.headPosition)[k], s.head->position[k], positionStep);
    const vorn::Quaternion& q = s.head->rotation;
    const double dot = r.headRotation->x * q.x + r.headRotation->y * q.y + r.headRotation->z * q.z + r.headRotation->w * q.w;
    const double sign = dot < 0 ? -1 : 1;  // q and -q are one rotation
    const double got[4] = {r.headRotation->x, r.headRotation->y, r.headRotation->z, r.headRotation->w};
    const double want[4] = {sign * q.x, sign * q.y, sign * q.z, sign * q.w};
    // The left-out component is rebuilt from the other three and carries up to their summed error.
    const int leftOut = (r.flags & layout::kRotationIndexMask) >> layout::kRotationIndexShift;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], (k == leftOut ? 3 : 1) * quaternionStep + 1e-7) << k;

    const std::pair<const TelemetryEyeSample*, const DecodedEye*> eyes[] = {{&s.left, &r.left}, {&s.right, &r.right}};
    for (const auto& [in, out] : eyes) {
      ASSERT_TRUE(out->gazeDirection && out->gazePoint && out->pupilMm && out->openness);
      EXPECT_LE(Angle(out->gazeDirection->unit, glm::dvec3(*in->gazeDirection)), angleStep);
      EXPECT_NEAR(glm::length(out->gazeDirection->unit), 1, 1e-12);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR((*out->gazePoint)[k], (*in->gazePoint)[k], pointStep);
      EXPECT_NEAR(*out->pupilMm, *in->pupil, 0.005 + 1e-6);
      EXPECT_NEAR(*out->openness, *in->openness, 0.5 / 255 + 1e-7);
    }
    ASSERT_TRUE(r.combinedGazeDirection && r.combinedGazePoint);
    EXPECT_LE(Angle(r.combinedGazeDirection->unit, glm::dvec3(*s.combinedGazeDirection)), angleStep);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((*r.combinedGazePoint)[k], (*s.combinedGazePoint)[k], pointStep);
  }
}

}  // namespace
}  // namespace vantrel
