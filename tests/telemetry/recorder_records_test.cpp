// What each record and each packet's context hold, from the simulated headset and the movie.
#include <gmock/gmock.h>

#include <numbers>

#include "recorder_fixture.hpp"

namespace vantrel::telemetry_test {
namespace {

class RecorderRecords : public RecorderTest {};

// One pair of status inputs for the simulated headset and the flags its records must then carry.
// Quality decides whether the head pose is recorded, and proximity decides between two flags or
// neither.
struct SensorCase {
  const char* name;
  int quality;
  int proximity;
  int expectedFlags;  // besides the rotation index
};

class WithoutEyeTracking : public RecorderRecords, public ::testing::WithParamInterface<SensorCase> {};

// Run(0.3) makes 21 whole frames, the last at 1.3 ms + 20/72 s = 279 ms. The head is placed after
// Build yet shows in record 0, because Build's own engine step comes before the recorder is added.
TEST_P(WithoutEyeTracking, RecordsHoldOnlyTimeFlagsHeadPoseProximityAndTheReservedWords) {
  const SensorCase& c = GetParam();
  input.sixDofQuality = c.quality;
  input.proximity = c.proximity;
  Build();
  headNode->SetPosition({0.1f, 1.6f, -0.2f});
  headNode->SetRotation(vorn::math::Euler(0, 30, 0));
  Run(0.3);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  const ReceivedPacket& p = packets[0];
  ASSERT_EQ(p.count, 17);  // ticks 0 .. 16 lie before the last frame at 279 ms
  for (int i = 0; i < p.count; ++i) {
    SCOPED_TRACE(i);
    const auto bytes = p.Bytes(i);
    // The rotation index shares the flags field without being a flag, so it is masked out before
    // the comparison.
    EXPECT_EQ(p.records[i].flags & ~layout::kRotationIndexMask, c.expectedFlags);
    // Walks the bytes from the left gaze direction to the record's end, so a stray value in an eye
    // field fails with its offset. The reserved range ends after the two bytes at kReservedB and
    // must read 0xFF, while the other bytes here must be zero.
    for (int offset = layout::kLeftGazeDirection; offset < PicoHeadsetTelemetry::RecordBytes; ++offset) {
      const bool reserved = offset >= layout::kReservedA && offset < layout::kReservedB + 2;
      EXPECT_EQ(bytes[offset], reserved ? 0xFF : 0) << "byte " << offset;
    }
    EXPECT_EQ(p.aoi[2 * i], 0) << "no gaze, no targets";
    // With poor tracking the record has no head position to read, so the value is looked at only
    // where the pose flag is expected.
    if (c.expectedFlags & layout::kFlagHeadPose) {
      ASSERT_TRUE(p.records[i].headPosition);
      EXPECT_NEAR(p.records[i].headPosition->y, 1.6, 5e-4);
    }
  }
  EXPECT_FALSE(p.Bool("eyeSupported"));
  EXPECT_FALSE(p.Bool("eyeReadSucceeded"));
  EXPECT_EQ(p.Int("quality"), c.quality);
  EXPECT_EQ(p.Int("proximity"), c.proximity);
  EXPECT_EQ(p.Int("combinedEyeStatus"), 0);
}

// Quality 3 yields a head pose and quality 1 does not. Proximity 0 and 1 have a flag each, and
// status 2 sets neither, although the context still reports the 2 as it came.
INSTANTIATE_TEST_SUITE_P(Cases, WithoutEyeTracking,
                         ::testing::Values(SensorCase{"TrackedNear", 3, 0, layout::kFlagHeadPose | layout::kFlagProximity0},
                                           SensorCase{"TrackedFar", 3, 1, layout::kFlagHeadPose | layout::kFlagProximity1},
                                           SensorCase{"OtherProximityStatus", 3, 2, layout::kFlagHeadPose},
                                           SensorCase{"PoorTracking", 1, 0, layout::kFlagProximity0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one set of eye inputs through the headset, the record encoding and the decoder. The
// tolerances allow for what the compact record format rounds away.
TEST_F(RecorderRecords, EyeFieldsAndContextFollowTheHeadset) {
  EyesOn();
  input.gazeDirection = vorn::Vector3{0.2f, -0.1f, 1};
  input.gazePoint = vorn::Vector3{0, 0.001f, 0.02f};
  input.trackingState = 3;
  Build();
  Run(0.3);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  const ReceivedPacket& p = packets[0];
  ASSERT_GT(p.count, 0);
  // The input direction is not of unit length, while the decoded one is. Its length is about
  // 1.025, so x = 0.2 is expected back as about 0.195 and y = -0.1 as about -0.098.
  const vorn::Vector3 direction = vorn::math::Normalized(*input.gazeDirection);
  for (const auto& r : p.records) {
    for (const auto* gaze : {&r.left.gazeDirection, &r.right.gazeDirection, &r.combinedGazeDirection}) {
      ASSERT_TRUE(gaze->has_value());
      EXPECT_NEAR((*gaze)->unit.x, direction.x, 1e-4);
      EXPECT_NEAR((*gaze)->unit.y, direction.y, 1e-4);
    }
    ASSERT_TRUE(r.left.gazePoint && r.right.gazePoint && r.combinedGazePoint);
    // The input gives the point between the eyes, at x = 0. The left and right points must lie 32
    // mm to either side of it, and the combined point keeps the input's own position.
    EXPECT_NEAR(r.left.gazePoint->x, -0.032, 1e-4);
    EXPECT_NEAR(r.right.gazePoint->x, 0.032, 1e-4);
    EXPECT_NEAR(r.combinedGazePoint->z, 0.02, 1e-4);
    // Exact comparison works because the decoder rebuilds the value as a double from what the
    // record stores: the input 3.1f widened to double would not equal 3.1.
    EXPECT_EQ(r.left.pupilMm, 3.0);
    EXPECT_EQ(r.right.pupilMm, 3.1);
    EXPECT_EQ(r.left.openness, 1.0);
    // Openness is kept in steps of 1/255, so 0.5 becomes 127.5, is rounded to 128 and reads back
    // as about 0.502.
    EXPECT_EQ(r.right.openness, 128 / 255.0);
  }
  EXPECT_TRUE(p.Bool("eyeSupported"));
  EXPECT_TRUE(p.Bool("eyeReadSucceeded"));
  EXPECT_EQ(p.Int("leftEyeStatus"), 15);
  EXPECT_EQ(p.Int("rightEyeStatus"), 15);
  // The combined eye reports only a valid point and a valid direction, whereas each single eye has
  // all four low status bits set, which makes 15.
  EXPECT_EQ(p.Int("combinedEyeStatus"), xr::kGazePointValid | xr::kGazeVectorValid);
  EXPECT_EQ(p.Int("trackingState"), 3);
  EXPECT_EQ(p.String("projection"), "360_sbs");
  // Sent in the clock's first second, one of every five that log the packet's counts.
  EXPECT_TRUE(console.Contains("[PicoTelemetry] Samples=17 validGaze=17 validPupil=17 skipped=0"));
}

// The input offers full eye tracking, so the missing eye manager alone must account for the absent
// gaze and the false eyeSupported.
TEST_F(RecorderRecords, WithoutTheEyeManagerEyeTrackingStaysOff) {
  EyesOn();
  Build(With([](auto& o) { o.eyeManager = false; }));
  Run(0.3);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_FALSE(packets[0].Bool("eyeSupported"));
  for (const auto& r : packets[0].records) EXPECT_FALSE(r.combinedGazeDirection);
}

// The breathing ball 2 m ahead, 0.3 m across; the head at the origin looking along +z with
// the eyes looking straight ahead.
struct TargetCase {
  const char* name;
  vorn::Vector3 headPosition;
  // In degrees about the vertical axis; 90 turns the view from +z to +x.
  float headYaw;
  vorn::Vector3 gazePoint;  // in the head's frame
  bool ballActive;
  // Turning the guide off clears the ball's target bit and also makes the phase byte 255, while an
  // inactive ball clears just the target bit.
  bool breathingShown;
  bool onScreen;
  int expectedTargets;
  int expectedBreathing;
};

class GazeTargets : public RecorderRecords, public ::testing::WithParamInterface<TargetCase> {};

// The scene is set up after Build and before the first recorded frame, so the same expectation
// holds for all records of the run. Run(0.1) gives 7 frames, the last at 84.6 ms, which covers
// ticks 0 to 5.
TEST_P(GazeTargets, AreEvaluatedInTheWorldFromTheHeadsFrame) {
  const TargetCase& c = GetParam();
  EyesOn();
  input.gazePoint = c.gazePoint;
  Build();
  vorn::Node& ball = engine.scene().CreateNode("BreathingBall");
  ball.SetPosition({0, 0, 2});
  // The ray test takes its radius from the larger of x and y, here 0.15 m. The thin z scale plays
  // no part in it.
  ball.SetLocalScale({0.3f, 0.3f, 0.05f});
  ball.SetActive(c.ballActive);
  movie->ball = &ball;
  movie->phase = 2;
  movie->breathingShown = c.breathingShown;
  movie->onScreen = c.onScreen;
  headNode->SetPosition(c.headPosition);
  headNode->SetRotation(vorn::math::Euler(0, c.headYaw, 0));
  Run(0.1);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  const ReceivedPacket& p = packets[0];
  // Two bytes per record, targets first and breathing phase second. The size is asserted because
  // the loop indexes both without further checks.
  ASSERT_EQ(p.aoi.size(), 2u * static_cast<size_t>(p.count));
  for (int i = 0; i < p.count; ++i) {
    EXPECT_EQ(p.aoi[2 * i], c.expectedTargets) << i;
    EXPECT_EQ(p.aoi[2 * i + 1], c.expectedBreathing) << i;
  }
  EXPECT_EQ(p.Int("breathingPhase"), c.breathingShown ? 2 : 255);
}

// The evaluated bit alone means that a gaze was tested and met no target. That differs from 0,
// which stands for a record where no test took place.
constexpr int kSeen = layout::kAoiEvaluated;
constexpr int kBall = layout::kAoiBreathingBall;
constexpr int kScreen = layout::kAoiChromaScreen;

INSTANTIATE_TEST_SUITE_P(
    Cases, GazeTargets,
    ::testing::Values(TargetCase{"AtTheBall", {0, 0, 0}, 0, {0, 0, 0}, true, true, false, kSeen | kBall, 2},
                      TargetCase{"AtTheBallAndTheScreen", {0, 0, 0}, 0, {0, 0, 0}, true, true, true, kSeen | kBall | kScreen, 2},
                      TargetCase{"HeadTurnedAway", {0, 0, 0}, 90, {0, 0, 0}, true, true, false, kSeen, 2},
                      // The gaze point is carried by the head: 0.2 m to the head's right is
                      // 0.2 m toward -z once the head has turned 90 degrees, right at the
                      // ball's height (taken unturned it would pass 0.2 m beside it).
                      TargetCase{"GazePointTurnsWithTheHead", {-2, 0, 2.2f}, 90, {0.2f, 0, 0}, true, true, false, kSeen | kBall, 2},
                      TargetCase{"BallBehindTheEyes", {0, 0, 2.5f}, 0, {0, 0, 0}, true, true, false, kSeen, 2},
                      TargetCase{"BallHidden", {0, 0, 0}, 0, {0, 0, 0}, false, true, false, kSeen, 2},
                      TargetCase{"GuideOff", {0, 0, 0}, 0, {0, 0, 0}, true, false, false, kSeen, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// The eyes are on, so the zero target byte comes from the missing telemetry source and not from a
// missing gaze. The phase byte falls back to 255.
TEST_F(RecorderRecords, WithoutAMovieTrainingNoTargetsAndNoBreathingPhase) {
  EyesOn();
  Build(With([](auto& o) { o.movie = false; }));
  Run(0.1);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_GT(packets[0].count, 0);
  for (int i = 0; i < packets[0].count; ++i) {
    EXPECT_EQ(packets[0].aoi[2 * i], 0);
    EXPECT_EQ(packets[0].aoi[2 * i + 1], 255);
  }
  EXPECT_EQ(packets[0].String("projection"), "");
}

// The phase is changed between frames of one packet, so a value taken once per packet would fail
// here. Phase -1 is stored in an unsigned byte and comes back as 255, the same byte as with the
// guide off.
TEST_F(RecorderRecords, BreathingBytesFollowThePhaseRecordByRecord) {
  Build();
  const int phases[] = {-1, 0, 1, 2, 3};
  for (int phase : phases) {
    movie->phase = phase;
    Run(1.0 / 30);  // two frames, one or two records each
  }
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  // Neighbouring equal bytes are collapsed to one, since the number of records per phase depends
  // on how the frames fall on the tick grid. The order of the phases is still checked.
  std::vector<int> seen;
  for (int i = 0; i < packets[0].count; ++i)
    if (seen.empty() || seen.back() != packets[0].aoi[2 * i + 1]) seen.push_back(packets[0].aoi[2 * i + 1]);
  EXPECT_EQ(seen, (std::vector<int>{255, 0, 1, 2, 3}));
}

// JSON has no notation for NaN. Written as a bare number it would make the whole context
// unparsable, and the targets and breathing bytes carried in it would be lost with it.
TEST_F(RecorderRecords, ANonFiniteContextValueIsNullAndTheContextStaysReadable) {
  Build();
  movie->mainTime = std::numeric_limits<double>::quiet_NaN();
  Run(0.1);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(packets[0].context.at("mainTime").is_null());
  EXPECT_EQ(packets[0].aoi.size(), 2u * static_cast<size_t>(packets[0].count));
}

struct BallCase {
  const char* name;
  vorn::Vector3 origin;
  vorn::Vector3 direction;
  vorn::Vector3 scale;
  bool active;
  bool hit;
};

class BallRay : public ::testing::TestWithParam<BallCase> {};

// The ball's centre is at (0, 1, 3). A scale of 0.4 gives a radius of 0.2, and the distance
// compared with it is the one between the centre and the ray.
TEST_P(BallRay, PassesThroughWithinHalfTheLargerScale) {
  const BallCase& c = GetParam();
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vorn::Node& ball = engine.scene().CreateNode("Ball");
  ball.SetPosition({0, 1, 3});
  ball.SetLocalScale(c.scale);
  ball.SetActive(c.active);
  EXPECT_EQ(GazeThroughBall(c.origin, vorn::math::Normalized(c.direction), &ball), c.hit);
}

// A distance equal to the radius still hits. With scales 0.2 and 0.6 the radius is 0.3, so an
// offset of 0.29 hits, where x alone would allow 0.1. The centre must also lie ahead: an origin at
// the centre itself, zero distance along the ray, counts as a miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, BallRay,
    ::testing::Values(BallCase{"Centre", {0, 1, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}, true, true},
                      BallCase{"AtTheRadius", {0.2f, 1, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}, true, true},
                      BallCase{"JustOutside", {0.21f, 1, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}, true, false},
                      BallCase{"LargerOfXAndY", {0, 1.29f, 0}, {0, 0, 1}, {0.2f, 0.6f, 0.01f}, true, true},
                      BallCase{"DepthScaleIgnored", {0.15f, 1, 0}, {0, 0, 1}, {0.2f, 0.2f, 4}, true, false},
                      BallCase{"BehindTheOrigin", {0, 1, 4}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}, true, false},
                      BallCase{"OriginInItsPlane", {0, 1, 3}, {0, 1, 0}, {0.4f, 0.4f, 0.4f}, true, false},
                      BallCase{"Inactive", {0, 1, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BallRayWithoutBall, NeverHits) { EXPECT_FALSE(GazeThroughBall({0, 0, 0}, {0, 0, 1}, nullptr)); }

}  // namespace
}  // namespace vantrel::telemetry_test
