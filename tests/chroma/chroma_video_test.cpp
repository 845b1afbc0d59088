// The session video driven frame by frame with the simulated headset, the desktop host and real
// players on real movies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../support/temp_dir.hpp"
#include "chroma/chroma_placement.hpp"
#include "chroma_session.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/mesh_renderer.hpp"

namespace vantrel::pico::testing {
namespace {

using vorn::Vector3;

// A ratio that is not a number. The ratio tests pass it as live to show that it moves the screen
// neither nearer nor further away.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fixture for the session video tests. Showing() returns a session that has already reached a
// visible screen; tests about earlier stages or failures build a ChromaSession themselves, because
// they must act or count before that point.
class ChromaVideoTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes GoogleTest skip the test body, so a missing asset is reported
  // once here and not as a decoder failure or a long wait later.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Derived("Session/session_blue_screen.mp4"))) << "run scripts/make-assets";
    ASSERT_TRUE(std::filesystem::exists(Derived("Media/flat_16x9.mp4"))) << "run scripts/make-assets";
  }
  // A session whose main movie plays and whose host gives `address`, run until it shows.
  std::unique_ptr<ChromaSession> Showing(const std::string& address, SessionOptions options = {}) {
    // The address is set before the main movie starts, because the first picture of that movie
    // sets off the first question to the host.
    auto s = std::make_unique<ChromaSession>(data.path(), options);
    s->host.address = address;
    s->MainMovieStarts();
    // ShowsVideo() waits up to 30 s of real time. A miss is recorded with ADD_FAILURE, since the
    // ASSERT macros cannot be used in a function that returns a value, and the session's whole log
    // goes into the message to show how far it got.
    if (!s->ShowsVideo()) {
      std::string log;
      for (const auto& line : s->session.hosted.log.lines()) log += "\n" + line.message;
      ADD_FAILURE() << "the session video never showed:" << log;
    }
    return s;
  }
  // One directory for the whole test. It outlives the sessions in the test body, so a second
  // session finds the preferences the first one stored, and MovieOfSize puts its movies here too.
  TempDir data;
};

// The host has a valid address ready and two seconds leave room for several polls, so a count of
// zero can only come from the switched-off preference.
TEST_F(ChromaVideoTest, SwitchedOffItNeverAsksForTheAddress) {
  ChromaSession s(data.path(), SessionOptions().AdditionalContent(false));
  s.host.address = SessionVideo();
  s.MainMovieStarts();
  s.Seconds(2);
  EXPECT_EQ(s.host.reads, 0);
  EXPECT_FALSE(s.HasScreen());
  EXPECT_EQ(s.Player(), nullptr);
}

// The address is available from the start, yet two seconds without a picture must leave the read
// count at zero. Only the main movie's first picture opens the polling.
TEST_F(ChromaVideoTest, NothingIsAskedBeforeTheMainMovieShowsItsFirstPicture) {
  ChromaSession s(data.path());
  s.host.address = SessionVideo();
  s.Seconds(2);
  EXPECT_EQ(s.host.reads, 0);
  s.MainMovieStarts();
  s.Frame();
  EXPECT_EQ(s.host.reads, 1);
  // Twice a second from then on.
  s.Seconds(2.05);
  // The first read plus those at about 0.5, 1.0, 1.5 and 2.0 s make five. The extra 0.05 s above
  // keeps the last one inside the window when the frames do not add up to exactly two seconds.
  EXPECT_EQ(s.host.reads, 5);
}

// The exit button is 0.4 below the head, so the plain direction to it points downwards. The
// expected direction therefore goes through ElevatedForward, and the distance is measured from
// where the head was when the session began.
TEST_F(ChromaVideoTest, ShowsTheKeyedVideoAboveTheHorizonTowardsTheExitButton) {
  auto s = Showing(SessionVideo());
  vorn::Node& screen = *s->Screen();
  EXPECT_TRUE(s->session.hosted.log.Contains(kPlaying));
  // Without a parent the screen stands in the room and does not move along with the head.
  EXPECT_EQ(screen.parent(), nullptr);
  EXPECT_EQ(screen.GetComponent<vorn::Collider>(), nullptr) << "the screen must not catch ray tests";
  const Vector3 direction = vorn::math::Normalized(screen.position() - s->startHead);
  const Vector3 towardsExit = PicoChromaPlacement::ElevatedForward(s->exit->position() - s->startHead);
  EXPECT_NEAR(vorn::math::Angle(direction, towardsExit), 0, 0.01f);
  EXPECT_NEAR(s->Distance(), PicoChromaPlacement::FarDistance, 1e-4f);
  // It faces the person: its front (seen looking along +z) points along the direction.
  EXPECT_NEAR(vorn::math::Angle(screen.forward(), direction), 0, 0.01f);
  vorn::Material* keyed = screen.GetComponent<vorn::MeshRenderer>()->sharedMaterial();
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(keyed->shader()->name(), PicoChromaVideo::ShaderName);
  EXPECT_EQ(keyed->mainTexture()->width(), 1280);
  EXPECT_EQ(keyed->mainTexture()->height(), 720);
  EXPECT_TRUE(s->Player()->isPlaying());
  EXPECT_TRUE(s->Player()->isLooping);
}

// The size of a source movie in pixels, the screen size expected from it in scene units, and the
// size of the texture it is decoded into.
struct SizeCase {
  const char* name;
  int width, height;
  float screenWidth, screenHeight;
  int textureWidth, textureHeight;
};

class ChromaScreenSize : public ChromaVideoTest, public ::testing::WithParamInterface<SizeCase> {};

// The screen has the largest size of the video's shape that fits both limits. Each movie is made
// by ffmpeg at the size of the case.
TEST_P(ChromaScreenSize, AtMostTwoPointTwoWideAndOnePointSixHighInTheVideosShape) {
  const SizeCase& c = GetParam();
  auto s = Showing(MovieOfSize(data.path(), c.width, c.height));
  const Vector3 scale = s->Screen()->localScale();
  EXPECT_NEAR(scale.x, c.screenWidth, 1e-4f);
  EXPECT_NEAR(scale.y, c.screenHeight, 1e-4f);
  const vorn::Texture* decoded = s->Screen()->GetComponent<vorn::MeshRenderer>()->sharedMaterial()->mainTexture();
  EXPECT_EQ(decoded->width(), c.textureWidth);
  EXPECT_EQ(decoded->height(), c.textureHeight);
}

// Landscape is bound by the width: 2.2 * 1080 / 1920 = 1.2375. Portrait is bound by the height:
// 1.6 * 1080 / 1920 = 0.9. Small would be 1.65 high at full width, so the height binds it as well
// and it gets 1.6 * 320 / 240 = 2.1333. Textures are scaled down to a longer side of 1280, while
// the small movie keeps its own size and is not enlarged.
INSTANTIATE_TEST_SUITE_P(Sizes, ChromaScreenSize,
                         ::testing::Values(SizeCase{"Landscape", 1920, 1080, 2.2f, 1.2375f, 1280, 720},
                                           SizeCase{"Portrait", 1080, 1920, 0.9f, 1.6f, 720, 1280},
                                           SizeCase{"Small", 320, 240, 2.1333333f, 1.6f, 320, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level from the host's preferences and what must follow from it: the output mode, the gain, and
// a piece of the log line that reports them.
struct VolumeCase {
  const char* name;
  int level;
  vorn::VideoAudioOutputMode mode;
  float gain;
  const char* line;
};

class ChromaVolume : public ChromaVideoTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(ChromaVolume, TheHostsLevelSetsTheSoundOfTheVideo) {
  const VolumeCase& c = GetParam();
  auto s = Showing(SessionVideo(), SessionOptions().Volume(c.level));
  vorn::VideoPlayer& player = *s->Player();
  EXPECT_EQ(player.audioOutputMode, c.mode);
  // Silence also switches the audio track off and does not merely set its volume to zero. That is
  // why volume and mute are checked only for a gain above zero.
  EXPECT_EQ(player.IsAudioTrackEnabled(0), c.gain > 0);
  if (c.gain > 0) {
    EXPECT_FLOAT_EQ(player.GetDirectAudioVolume(0), c.gain);
    EXPECT_FALSE(player.GetDirectAudioMute(0));
  }
  EXPECT_TRUE(s->session.hosted.log.Contains(c.line)) << c.line;
}

// Levels are held between 0 and 10, so 15 sounds like 10 and -3 like 0. The gain does not grow in
// a straight line with the level: 6 gives 0.1585, which is 10 to the power of -0.8, or 16 dB below
// full.
INSTANTIATE_TEST_SUITE_P(
    Levels, ChromaVolume,
    ::testing::Values(VolumeCase{"Silent", 0, vorn::VideoAudioOutputMode::None, 0, "[PicoChroma] Audio mode=None gain=0"},
                      VolumeCase{"Full", 10, vorn::VideoAudioOutputMode::Direct, 1, "[PicoChroma] Audio mode=Direct gain=1"},
                      VolumeCase{"AboveTheTop", 15, vorn::VideoAudioOutputMode::Direct, 1, "gain=1"},
                      VolumeCase{"BelowZero", -3, vorn::VideoAudioOutputMode::None, 0, "gain=0"},
                      VolumeCase{"Default", 6, vorn::VideoAudioOutputMode::Direct, 0.15848932f, "gain=0.15848932"}),
    [](const auto& info) { return std::string(info.param.name); });

// A ratio fed to the video on every frame, whether it counts as live, and the screen's distance
// expected after one and after six seconds in all.
struct RatioCase {
  const char* name;
  bool live;
  double ratio;
  float afterOneSecond, afterSixSeconds;
};

class ChromaRatio : public ChromaVideoTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(ChromaRatio, TheScreenFollowsTheLiveRatioAtOneMetreASecond) {
  const RatioCase& c = GetParam();
  auto s = Showing(SessionVideo());
  // Gives the ratio anew before each frame, as a live source would, for the number of frames
  // nearest to the given time.
  auto feed = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrameSeconds + 0.5); ++i) {
      s->chroma->SetLfHf(c.live, c.ratio);
      s->Frame();
    }
  };
  feed(1);
  EXPECT_NEAR(s->Distance(), c.afterOneSecond, 0.03f);
  feed(5);
  EXPECT_NEAR(s->Distance(), c.afterSixSeconds, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ChromaRatio,
                         ::testing::Values(RatioCase{"Ten", true, 10, 7, 5.25f}, RatioCase{"Forty", true, 40, 7, 2.5f},
                                           RatioCase{"NaN", true, kNaN, 8, 8},
                                           RatioCase{"Infinite", true, std::numeric_limits<double>::infinity(), 8, 8},
                                           RatioCase{"Negative", true, -2, 8, 8}, RatioCase{"NotLive", false, 10, 8, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Losing the ratio must neither send the screen back to its starting distance nor let it travel on
// to the old target: after 75 frames it is at about 7, still on its way to 2.5.
TEST_F(ChromaVideoTest, WithoutALiveRatioTheScreenStaysWhereItGot) {
  auto s = Showing(SessionVideo());
  for (int i = 0; i < 75; ++i) {
    s->chroma->SetLfHf(true, 40);
    s->Frame();
  }
  const float reached = s->Distance();
  EXPECT_NEAR(reached, 7, 0.03f);
  for (int i = 0; i < 75; ++i) {
    // Even frames give a usable ratio that is not live, odd frames a live one that is not a
    // number. Each must be ignored for its own reason.
    s->chroma->SetLfHf(i % 2 == 0 ? false : true, i % 2 == 0 ? 40 : kNaN);
    s->Frame();
  }
  // At one metre a second over 75 frames a single step is about 0.013, so this tolerance would
  // reveal even one frame of movement.
  EXPECT_NEAR(s->Distance(), reached, 1e-4f);
}

// Changes the host's answer under a showing video. Polling runs twice a second, so half a second
// of frames is enough for each change to be noticed.
TEST_F(ChromaVideoTest, ANewAddressReplacesTheVideoWithinHalfASecondAndAnEmptyOneRemovesIt) {
  auto s = Showing(SampleMedia("flat_16x9.mp4"));
  EXPECT_EQ(s->Player()->url, SampleMedia("flat_16x9.mp4"));

  s->host.address = SessionVideo();
  s->Seconds(0.5);
  ASSERT_NE(s->Player(), nullptr);
  EXPECT_EQ(s->Player()->url, SessionVideo());
  EXPECT_TRUE(s->ShowsVideo());

  s->host.address = "";
  s->Seconds(0.5);
  EXPECT_EQ(s->Player(), nullptr);
  EXPECT_FALSE(s->HasScreen());

  // Java's null counts as no video as well, and the same video comes back after it.
  s->host.address = SessionVideo();
  EXPECT_TRUE(s->ShowsVideo());
  s->host.address = std::nullopt;
  s->Seconds(0.5);
  EXPECT_FALSE(s->HasScreen());
  // Taking the video away on the host's word is normal operation and must not be reported as a
  // failure.
  EXPECT_EQ(s->Warnings(kUnavailable), 0);
}

// A failed address is remembered, so that polling does not load the same broken movie twice a
// second and repeat the warning each time.
TEST_F(ChromaVideoTest, AFailedAddressIsTriedAgainOnlyAfterAnotherCameInBetween) {
  ChromaSession s(data.path());
  s.host.address = SampleMedia("truncated.mp4");
  s.MainMovieStarts();
  ASSERT_TRUE(s.RunUntil([&] { return s.Warnings(kUnavailable) == 1; }));
  EXPECT_EQ(s.Player(), nullptr);
  // Three seconds hold about six polls, each of which gets the failed address again.
  s.Seconds(3);
  EXPECT_EQ(s.Warnings(kUnavailable), 1) << "the same address was loaded again";

  s.host.address = "";
  // Slightly more than one polling interval, so that the empty address is really seen. Without
  // that read the failed address would seem unchanged and would not be tried again.
  s.Seconds(0.6);
  s.host.address = SampleMedia("truncated.mp4");
  ASSERT_TRUE(s.RunUntil([&] { return s.Warnings(kUnavailable) == 2; }));
  EXPECT_TRUE(s.movie->isPlaying());
}

// An exception from the host ends the polling for good, even once the host answers again, but does
// not touch the video already on the screen.
TEST_F(ChromaVideoTest, AHostThatCannotBeAskedStopsThePollingButTheShowingVideoPlaysOn) {
  auto s = Showing(SessionVideo());
  s->host.fail = true;
  s->Seconds(1);
  EXPECT_EQ(s->Warnings(kBridgeDown), 1);
  // The host counts a call before it throws, so the failed read is included here and any later one
  // would raise the number.
  const int reads = s->host.reads;
  const std::int64_t frame = s->Player()->frame();

  s->host.fail = false;
  // An empty answer would remove the video if it were read, so the screen still showing below is a
  // second proof that polling has ended.
  s->host.address = "";
  s->Seconds(2);
  EXPECT_EQ(s->host.reads, reads) << "polling went on";
  EXPECT_EQ(s->Warnings(kBridgeDown), 1);
  ASSERT_TRUE(s->Showing());
  // Compared for difference and not for growth, because the video loops and its frame number can
  // fall back to the start.
  EXPECT_TRUE(s->RunUntil([&] { return s->Player()->frame() != frame; })) << "the video stopped";
}

// One way for the session video to fail. With shaders false, the application's resources lack the
// chroma-key shader.
struct FailureCase {
  const char* name;
  bool shaders;
  // The address the host gives, from the address of a server that never answers.
  std::function<std::string(const std::string& silent)> address;
  const char* reason;  // in the information line before the warning
};

class ChromaFailure : public ChromaVideoTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever goes wrong with the session video, one warning, nothing left of it, and the main
// movie plays on.
TEST_P(ChromaFailure, ReleasesEverythingWithOneWarningAndLeavesTheMainMovie) {
  ChromaSession s(data.path(), GetParam().shaders ? SessionOptions() : SessionOptions().WithoutShaders());
  SilentServer silent;
  s.host.address = GetParam().address(silent.Url());
  // Counted before the main movie starts, and so before anything is made for the session video.
  // The same count at the end shows that no texture, material or other asset was left over.
  const size_t assets = s.engine.assetCount();
  s.MainMovieStarts();
  // The time-out counts frame time: long frames get there without waiting 20 s.
  ASSERT_TRUE(s.RunUntil([&] {
    // Each check adds a quarter of a second to the engine's clock, so about 80 rounds reach the 20
    // s limit while hardly any real time passes.
    s.session.hosted.clock.Advance(0.25);
    return s.Warnings(kUnavailable) > 0;
  }));
  s.Frame(3);
  EXPECT_EQ(s.Warnings(kUnavailable), 1);
  EXPECT_FALSE(s.HasScreen());
  EXPECT_EQ(s.Player(), nullptr);
  EXPECT_TRUE(s.chroma->node().children().empty());
  EXPECT_EQ(s.engine.assetCount(), assets);
  EXPECT_TRUE(s.movie->isPlaying());
  EXPECT_FALSE(s.session.hosted.log.Contains(kPlaying));
  EXPECT_TRUE(s.session.hosted.log.Contains(GetParam().reason)) << GetParam().reason;
}

// Only the time-out case uses the silent server's address; the others ignore the argument.
// "pipe:0" is ffmpeg's name for standard input, and it is turned down for its form, as the path
// outside the storage is for its place.
INSTANTIATE_TEST_SUITE_P(
    Failures, ChromaFailure,
    ::testing::Values(
        FailureCase{"MissingShader", false, [](const std::string&) { return SessionVideo(); }, "is missing"},
        FailureCase{"ZeroSizeVideo", true, [](const std::string&) { return SampleMedia("audio_only.m4a"); },
                    "has no picture"},
        FailureCase{"PlayerError", true, [](const std::string&) { return SampleMedia("truncated.mp4"); },
                    "Cannot open"},
        FailureCase{"NoFirstPictureWithinTwentySeconds", true, [](const std::string& silent) { return silent; },
                    "no picture within 20 s"},
        FailureCase{"AnAddressNoPlayerMayOpen", true, [](const std::string&) { return std::string("pipe:0"); },
                    "neither a device path nor"},
        FailureCase{"ADevicePathOutsideTheStorage", true, [](const std::string&) { return std::string("/etc/passwd"); },
                    "outside the device storage"}),
    [](const auto& info) { return std::string(info.param.name); });

// The device's /sdcard is the sdcard folder of the data directory, so "/sdcard/Movies/session.mp4"
// must reach the player as that file under the test's own directory.
TEST_F(ChromaVideoTest, DevicePathsAreTheDeviceStorageOfTheHost) {
  ChromaSession s(data.path());
  const auto onDevice = data.path() / "sdcard" / "Movies" / "session.mp4";
  std::filesystem::create_directories(onDevice.parent_path());
  std::filesystem::copy_file(Derived("Session/session_blue_screen.mp4"), onDevice);
  s.host.address = "/sdcard/Movies/session.mp4";
  s.MainMovieStarts();
  ASSERT_TRUE(s.ShowsVideo());
  EXPECT_EQ(std::filesystem::path(s.Player()->url), onDevice);
}

// An error of the main movie ends the session video too. In contrast to a failure of the session
// video itself, no warning is logged, and the host is not asked again.
TEST_F(ChromaVideoTest, AMainMovieErrorReleasesTheVideoWithoutAWordAndStopsAsking) {
  auto s = Showing(SessionVideo());
  // A player that fails has stopped: no more pictures come from it.
  s->movie->Stop();
  s->movie->errorReceived.Raise(*s->movie, "the main movie broke");
  s->Frame();
  EXPECT_FALSE(s->HasScreen());
  EXPECT_EQ(s->Player(), nullptr);
  EXPECT_TRUE(s->session.hosted.log.Messages(vorn::LogLevel::Warning).empty());
  const int reads = s->host.reads;
  s->Seconds(1);
  EXPECT_EQ(s->host.reads, reads);
}

TEST_F(ChromaVideoTest, PauseHidesTheScreenAndPausesThePlayerAndResumeBringsThemBack) {
  auto s = Showing(SessionVideo());
  s->engine.SetPaused(true);
  s->Frame();
  // Screen() may find nothing while the node is hidden, so both checks accept a missing screen as
  // well as an inactive one.
  EXPECT_FALSE(s->Screen() && s->Screen()->activeSelf());
  EXPECT_FALSE(s->HasScreen() && s->Showing());
  // The pointer is kept across the pause. Checking the same player after resuming shows that it
  // was paused and continued, not released and opened again.
  vorn::VideoPlayer* player = s->Player();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->isPaused());
  const int reads = s->host.reads;
  s->Seconds(1);
  EXPECT_EQ(s->host.reads, reads) << "asked while paused";

  s->engine.SetPaused(false);
  s->Frame();
  EXPECT_TRUE(s->Showing());
  EXPECT_TRUE(player->isPlaying());
}

// Destroying the component must take its screen, decoder, assets, event handlers and drag target
// with it. Player() cannot be used afterwards, because it looks the decoder up through the
// destroyed component.
TEST_F(ChromaVideoTest, DestroyLeavesNothingBehind) {
  ChromaSession s(data.path());
  const size_t assets = s.engine.assetCount();
  s.host.address = SessionVideo();
  s.MainMovieStarts();
  ASSERT_TRUE(s.ShowsVideo());
  s.engine.Destroy(*s.chroma);
  s.Frame();
  EXPECT_FALSE(s.HasScreen());
  EXPECT_EQ(s.engine.scene().Find(PicoChromaVideo::DecoderName), nullptr);
  EXPECT_EQ(s.engine.assetCount(), assets);
  // The main movie's notifications no longer reach it.
  s.movie->frameReady.Raise(*s.movie, 1);
  s.movie->errorReceived.Raise(*s.movie, "late");
  s.Frame();
  EXPECT_EQ(s.session.drag->Targets().size(), 0u);
}

// The drag is stored relative to the screen's direction and not to the room, so it turns with the
// person from one session to the next.
TEST_F(ChromaVideoTest, ADraggedScreenComesBackInTheNextSessionInItsNewDirection) {
  Vector3 stored;
  {
    auto s = Showing(SessionVideo());
    vorn::Node& screen = *s->Screen();
    const Vector3 before = screen.position();
    // Grab the screen's centre with the right controller and sweep it to the person's right.
    const Vector3 hand = s->startHead + Vector3(0.2f, -0.4f, 0.3f);
    // The controller aims at the screen's centre for two frames before the trigger goes down, so
    // the grab starts on the screen. The later aim, 1.5 further along x, is what drags it.
    s->session.Aim(1, hand, before);
    s->Frame(2);
    s->session.Trigger(1, true);
    s->Frame(2);
    ASSERT_TRUE(s->session.drag->IsDragging());
    s->session.Aim(1, hand, before + Vector3(1.5f, 0, 0));
    s->Frame(2);
    s->session.Trigger(1, false);
    s->Frame(2);
    const Vector3 moved = screen.position() - before;
    EXPECT_GT(moved.x, 1.0f);
    const auto offset = s->session.StoredOffset(std::string(PicoChromaVideo::ScreenName));
    ASSERT_TRUE(offset);
    stored = *offset;
    // Stored in the frame of the screen's direction: to its right.
    EXPECT_NEAR(vorn::math::Magnitude(stored), vorn::math::Magnitude(moved), 1e-3f);
    EXPECT_GT(stored.x, 1.0f);
  }
  // The next session: the person faces a quarter turn to the right.
  auto s = Showing(SessionVideo(), SessionOptions().HeadYaw(90));
  const Vector3 direction = PicoChromaPlacement::ElevatedForward(s->exit->position() - s->startHead);
  // The usual place in the new direction plus the stored offset turned into that direction. Facing
  // +z, right is +x; after the quarter turn the person faces +x and right is -z, so an offset of
  // more than 1 to the right now lowers z.
  const Vector3 expected = s->startHead + direction * PicoChromaPlacement::FarDistance +
                           vorn::math::LookRotation(direction, vorn::math::Up()) * stored;
  ExpectNear(s->Screen()->position(), expected, 1e-3f);
  // To the right of the new direction means towards -z in the room.
  EXPECT_LT(s->Screen()->position().z, (s->startHead + direction * PicoChromaPlacement::FarDistance).z - 1.0f);
}

TEST_F(ChromaVideoTest, TelemetrySeesTheShownScreenAndWhatPlaysOnIt) {
  auto s = Showing(SessionVideo());
  vorn::Node& screen = *s->Screen();
  PicoHeadsetTelemetry::Context context;
  s->chroma->FillTelemetryContext(context);
  // Telemetry carries a hash of the address, not the address itself.
  EXPECT_EQ(context.extraHash, TelemetryHash(SessionVideo()));
  EXPECT_TRUE(context.extraVisible);
  EXPECT_TRUE(context.extraPlaying);
  EXPECT_EQ(context.extraFrame, s->Player()->frame());
  ExpectNear(context.extraPosition, screen.position());
  ExpectNear(context.extraScale, screen.lossyScale());
  // A quaternion and its negative describe the same rotation, so only the size of the dot product
  // counts.
  EXPECT_NEAR(std::abs(glm::dot(context.extraRotation, screen.rotation())), 1, 1e-5f);

  const Vector3 eye = s->startHead;
  const Vector3 centre = screen.position();
  // These span the full width and height, which puts the edges at 0.5 of them from the centre. The
  // rays at 0.49 and 0.51 test just inside and just outside.
  const Vector3 right = screen.right() * screen.lossyScale().x;
  const Vector3 up = screen.up() * screen.lossyScale().y;
  struct Ray {
    const char* name;
    Vector3 towards;
    bool hit;
  };
  for (const Ray& r : {Ray{"centre", centre, true}, Ray{"inside the right edge", centre + right * 0.49f, true},
                       Ray{"past the right edge", centre + right * 0.51f, false},
                       Ray{"past the top edge", centre + up * 0.51f, false},
                       Ray{"inside the bottom corner", centre - up * 0.49f - right * 0.49f, true}})
    EXPECT_EQ(s->chroma->TelemetryRayHit(eye, vorn::math::Normalized(r.towards - eye)), r.hit) << r.name;
  // The opposite ray lies on the same line through the screen's centre, so this fails if hits
  // behind the eye are counted.
  EXPECT_FALSE(s->chroma->TelemetryRayHit(eye, vorn::math::Normalized(eye - centre))) << "looking away";

  // Hidden (paused), it is neither visible nor hit.
  s->engine.SetPaused(true);
  s->Frame();
  PicoHeadsetTelemetry::Context paused;
  s->chroma->FillTelemetryContext(paused);
  EXPECT_FALSE(paused.extraVisible);
  EXPECT_FALSE(s->chroma->TelemetryRayHit(eye, vorn::math::Normalized(centre - eye)));
}

// With the main movie running but no address from the host, filling the context must leave a fresh
// one as it was, and a ray straight ahead must hit nothing.
TEST_F(ChromaVideoTest, WithoutAVideoTelemetryKeepsItsDefaults) {
  ChromaSession s(data.path());
  s.host.address = "";
  s.MainMovieStarts();
  s.Seconds(1);
  PicoHeadsetTelemetry::Context context;
  s.chroma->FillTelemetryContext(context);
  EXPECT_EQ(context.extraHash, "");
  EXPECT_FALSE(context.extraVisible);
  EXPECT_EQ(context.extraFrame, 0);
  ExpectNear(context.extraPosition, Vector3(0));
  EXPECT_FALSE(s.chroma->TelemetryRayHit(s.startHead, {0, 0, 1}));
}

}  // namespace
}  // namespace vantrel::pico::testing
