// Playback with the engine's real video player: the cinema screen for flat movies, the sky for
// panoramic ones, the decode texture's size, the first frame and the failures.
#include <gmock/gmock.h>

#include "training_session.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/cpu_texture_device.hpp"
#include "vorn/render/renderable.hpp"

namespace vantrel::pico::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The tests build a session, step frames until a condition such as PlaybackStarted holds, and then
// read the scene, the log and the host events. Flat movies and failing addresses run from
// parameter tables, while the sky tests pass their expected values to the shared ExpectSky. The
// decode texture links the parts: the player writes to its targetTexture, and the screen or sky
// material must hold that same object. Files, preferences and replacement services have to be in
// place before Build, because the session picks them up from there.
vorn::Material* ScreenMaterial(vorn::Node* screen) { return screen->GetComponent<vorn::Renderable>()->sharedMaterial(); }

// Width and height are those of the whole encoded picture, the screen sizes are in metres, and
// layout is the value expected in _Layout: 1 for the side-by-side case, 0 for the others.
struct ScreenCase {
  const char* name;
  const char* file;
  int width, height;
  float screenWidth, screenHeight;
  float layout;
  // GoogleTest finds this through argument-dependent lookup and prints the case name instead of
  // the raw bytes.
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

class CinemaScreenTest : public TrainingTest, public ::testing::WithParamInterface<ScreenCase> {};

// 3.5 m high unless that makes it wider than 6 m, 4.5 m ahead on the horizontal view direction,
// sized by what one eye sees.
TEST_P(CinemaScreenTest, IsSizedByTheEyePicture) {
  const ScreenCase& c = GetParam();
  // The yaw of 90 degrees turns the view to +x and the pitch has to be ignored. If it counted, the
  // screen would stand at x = 4.5 * cos 30 = 3.9 and below eye height, not at 4.5 and 1.6.
  input.head.rotation = vorn::math::Euler(30, 90, 0);  // looking down to the right
  Build({.movie = FileUrl(MakeMovie(data.path(), c.file, c.width, c.height))});
  ASSERT_TRUE(FramesUntil([&] { return PlaybackStarted(); }));

  vorn::Node* screen = Find("MovieCinemaScreen");
  ASSERT_NE(screen, nullptr);
  EXPECT_NEAR(screen->localScale().x, c.screenWidth, 1e-3f);
  EXPECT_NEAR(screen->localScale().y, c.screenHeight, 1e-3f);
  EXPECT_NEAR(screen->position().x, 4.5f, 1e-4f);
  EXPECT_NEAR(screen->position().y, 1.6f, 1e-4f);
  EXPECT_NEAR(screen->position().z, 0, 1e-4f);
  EXPECT_NEAR(screen->forward().x, 1, 1e-4f);
  EXPECT_EQ(screen->GetComponent<vorn::Collider>(), nullptr);
  vorn::Material* material = ScreenMaterial(screen);
  EXPECT_EQ(material->shader(), training->ScreenShader.get());
  EXPECT_EQ(material->GetFloat("_Layout"), c.layout);
  EXPECT_EQ(material->mainTexture(), Player()->targetTexture.get());
  EXPECT_EQ(engine.scene().skybox, nullptr);
  // The log gives the whole picture, 128x36 for the side-by-side case, although the screen is
  // sized from the 64x36 that one eye sees.
  EXPECT_TRUE(Logged(fmt::format("[PicoMovie] Prepared {}x{} duration=0.4", c.width, c.height)));
}

// At 64x36 a height of 3.5 would need a width of 6.22, so the width stops at 6 and the height
// becomes 6 * 36 / 64 = 3.375. The portrait movie keeps the full height and gets 3.5 * 36 / 64 =
// 1.96875.
INSTANTIATE_TEST_SUITE_P(
    Flat, CinemaScreenTest,
    ::testing::Values(ScreenCase{"SixteenByNine", "plain.mp4", 64, 36, 6, 3.375f, 0},
                      ScreenCase{"ThirtyTwoByNineSideBySide", "plain_sbs.mp4", 128, 36, 6, 3.375f, 1},
                      ScreenCase{"Portrait", "portrait.mp4", 36, 64, 1.96875f, 3.5f, 0},
                      ScreenCase{"FourToOne", "wide.mp4", 128, 32, 6, 1.5f, 0},
                      ScreenCase{"FourToThree", "tv.mp4", 64, 48, 4.6667f, 3.5f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The texture size is listed separately from the movie's, since a large movie is decoded into a
// smaller texture.
struct SkyCase {
  const char* name;
  float layout;
  float imageType;
  int textureWidth, textureHeight;
  friend void PrintTo(const SkyCase& c, std::ostream* os) { *os << c.name; }
};

class PanoramicSkyTest : public TrainingTest, public ::testing::WithParamInterface<SkyCase> {
 protected:
  // Call this after Build. A failed ASSERT returns from this helper only, so the rest of the
  // calling test still runs.
  void ExpectSky(const SkyCase& c) {
    ASSERT_TRUE(FramesUntil([&] { return PlaybackStarted(); }));
    vorn::Material* sky = engine.scene().skybox.get();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->shader(), training->PanoramicShader.get());
    EXPECT_EQ(sky->GetTexture("_MainTex"), Player()->targetTexture.get());
    EXPECT_EQ(sky->GetFloat("_Rotation"), 90);
    EXPECT_EQ(sky->GetFloat("_Mapping"), 1);
    // The keyword is material state of its own beside the _Mapping value, so both are checked.
    EXPECT_FALSE(sky->IsKeywordEnabled("_MAPPING_6_FRAMES_LAYOUT"));
    EXPECT_EQ(sky->GetFloat("_ImageType"), c.imageType);
    EXPECT_EQ(sky->GetFloat("_MirrorOnBack"), 0);
    EXPECT_EQ(sky->GetFloat("_Layout"), c.layout);
    EXPECT_EQ(Player()->targetTexture->width(), c.textureWidth);
    EXPECT_EQ(Player()->targetTexture->height(), c.textureHeight);
    EXPECT_EQ(Find("MovieCinemaScreen"), nullptr);
  }
};

// A 2:1 movie without projection tags is a full sphere, one picture for both eyes.
TEST_F(PanoramicSkyTest, AnUntaggedTwoToOneMovieIsAFullSphere) {
  Build({.movie = FileUrl(MakeMovie(data.path(), "nature.mp4", 256, 128))});
  ExpectSky({"", 0, 0, 256, 128});
}

// No path stored: the default device path plays through the host's device storage, and its
// projection is the one stored under "projection:" + that path.
TEST_F(PanoramicSkyTest, TheDefaultPathPlaysWithItsStoredProjection) {
  const std::string path(PicoPanoramicTraining::DefaultMovieUrl);
  // The prefix is cut together with its trailing slash. A remainder that began with a slash would
  // be an absolute path, and operator/ would then drop the data directory in front of it.
  const std::filesystem::path local = data / "sdcard" / std::string_view(path).substr(std::string_view("/storage/emulated/0/").size());
  std::filesystem::create_directories(local.parent_path());
  std::filesystem::copy_file(SampleMedia("360_test_pattern.mp4"), local);
  SessionSetup setup{.preferences = {{std::string(host::kMoviePreferences), "projection:" + path, std::string("180_sbs")}}};
  // With the setup's own movie removed, no address is stored and the training falls back to
  // DefaultMovieUrl.
  setup.movie.reset();
  Build(setup);
  // Layout 1 and image type 1 show that the stored 180_sbs is in use; the full-sphere tests expect
  // 0 for both.
  ExpectSky({"", 1, 1, 4096, 2048});
  EXPECT_TRUE(Logged("[PicoMovie] Direct original source: " + path));
  EXPECT_TRUE(Logged("[PicoMovie] Projection=180_sbs texture=4096x2048"));
}

// A device whose textures are smaller than the engine's limit.
class SmallTextureDevice final : public vorn::TextureDevice {
 public:
  // The other operations are forwarded to a CPU device on the same engine, so movies still decode
  // and draw under the lower size limit.
  explicit SmallTextureDevice(vorn::Engine& engine) : cpu_(engine) {}
  int maxTextureSize() const override { return 2048; }
  bool supportsAsyncReadback() const override { return true; }
  void Blit(const vorn::Texture& source, vorn::RenderTexture& target) override { cpu_.Blit(source, target); }
  void RequestReadback(const vorn::Texture& texture, vorn::ReadbackCallback done) override {
    cpu_.RequestReadback(texture, std::move(done));
  }
  void WaitAllReadbacks() override { cpu_.WaitAllReadbacks(); }

 private:
  vorn::CpuTextureDevice cpu_;
};

TEST_F(PanoramicSkyTest, AnEightKMovieIsDecodedIntoWhatTheDeviceAllows) {
  const std::filesystem::path movie = MakeMovie(data.path(), "big.mp4", 8192, 4096, 0.2);
  Build({.movie = FileUrl(movie)});
  // One halving of both sides takes 8192x4096 to 4096x2048 and keeps the 2:1 shape.
  ExpectSky({"", 0, 0, 4096, 2048});
}

TEST_F(PanoramicSkyTest, OnADeviceLimitedTo2048TheTextureIsHalvedAgain) {
  SmallTextureDevice device(engine);
  // The registration has to exist before Build so that the training sees the 2048 limit when it
  // sizes its texture: 8192 is halved to 4096 and again to 2048.
  const vorn::ServiceRegistration deviceService = engine.services().Provide<vorn::TextureDevice>(device);
  Build({.movie = FileUrl(MakeMovie(data.path(), "big.mp4", 8192, 4096, 0.2))});
  ExpectSky({"", 0, 0, 2048, 1024});
  // The device and its registration are locals and go before the fixture's engine does. Replacing
  // the scene here ends the session while the device still exists.
  engine.NewScene("closed");
}

// Once the summary is being shown, a late "prepared" makes no texture and starts nothing.
TEST_F(TrainingTest, PreparedAfterLeavingDoesNothing) {
  Build();
  Frames(3);
  training->ShowTrainingSummary("");
  vorn::VideoPlayer& late = engine.scene().CreateNode("Late").AddComponent<vorn::VideoPlayer>();
  // With automatic play off, a playing state at the end could only come from Prepared.
  late.playOnAwake = false;
  late.url = SampleMedia("flat_16x9.mp4").string();
  bool prepared = false;
  late.prepareCompleted.Subscribe([&](vorn::VideoPlayer&) { prepared = true; });
  late.Prepare();
  ASSERT_TRUE(FramesUntil([&] { return prepared; }));
  // Cleared after the preparation, so that the check for an empty console covers only the Prepared
  // call and the frame after it.
  console.Clear();
  training->Prepared(late);
  Frame();
  EXPECT_EQ(late.targetTexture, nullptr);
  EXPECT_FALSE(late.isPlaying());
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(Find("MovieCinemaScreen"), nullptr);
}

// The movie loops; the host hears of its first frame once.
TEST_F(TrainingTest, TheFirstFrameIsReportedOnceThoughTheMovieLoops) {
  Build({.movie = FileUrl(MakeMovie(data.path(), "short.mp4", 64, 36, 0.3))});
  // The player appears some frames after Build, and it must exist before the loop counter can
  // subscribe to it.
  ASSERT_TRUE(FramesUntil([&] { return Player() != nullptr; }));
  int loops = 0;
  Player()->loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ++loops; });
  // Each pass begins with the first frame again, so three loops give a repeated report several
  // chances to show up.
  ASSERT_TRUE(FramesUntil([&] { return loops >= 3; }));
  const auto events = Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "movieFirstFrame"), 1);
  EXPECT_EQ(CountLogged("[PicoMovie] First decoded frame=0"), 1u);
  EXPECT_TRUE(Player()->isPlaying());
}

// The reason is matched as the text right after "Playback rejected: "; an empty one accepts
// whatever wording follows.
struct FailureCase {
  const char* name;
  std::string address;  // relative to the sample media when it names one
  const char* caption;
  const char* reason;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kUnavailable = "Video unavailable. Exit and choose another video.";

class UnreadableMovieTest : public TrainingTest, public ::testing::WithParamInterface<FailureCase> {};

// The person reads why on the status line until they leave; the host is told; the breathing
// guide stands still and the voice never speaks; the session stays up for the normal exit.
TEST_P(UnreadableMovieTest, IsReportedAndTheSessionGoesOn) {
  const FailureCase& c = GetParam();
  // With clips in place, an empty play list means that the voice was held back, not that it had
  // nothing to play.
  WriteVoiceClips("En");
  Build({.movie = c.address});
  ASSERT_TRUE(FramesUntil([&] { return HostSaw("movieStartupFailed"); }));
  RunFor(2);
  EXPECT_EQ(TextOf("MovieStatus").text(), c.caption);
  const auto warnings = console.Messages(vorn::LogLevel::Warning);
  EXPECT_THAT(warnings, Contains(HasSubstr(std::string("[PicoMovie] Playback rejected: ") + c.reason)));
  EXPECT_FALSE(PlaybackStarted());
  // 0.28 is the guide's resting size. With the default four-second inhale, a running guide would
  // have grown to about 0.55 after these two seconds.
  EXPECT_FLOAT_EQ(Find("BreathingGuide70PercentTransparent")->localScale().x, 0.28f);
  EXPECT_EQ(TextOf("BreathingPhase").text(), "");
  EXPECT_TRUE(audio.played().empty());
  const auto events = Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "movieStartupFailed"), 1);
  EXPECT_FALSE(HostSaw("movieFirstFrame"));
  // The exit still works.
  input.held[1][static_cast<int>(xr::simulated::Button::App)] = true;
  // The session must still answer the APP key after the failure and go on to the summary.
  Frames(2);
  EXPECT_TRUE(HostSaw("beginTrainingReview"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnreadableMovieTest,
    ::testing::Values(FailureCase{"Truncated", FileUrl(SampleMedia("truncated.mp4")), kUnavailable, ""},
                      FailureCase{"SoundOnly", FileUrl(SampleMedia("audio_only.m4a")), "No readable video track",
                                  "Invalid video dimensions"},
                      FailureCase{"MissingFile", "file:///nowhere/gone.mp4", kUnavailable, ""},
                      FailureCase{"MissingDeviceFile", "/sdcard/Movies/gone.mp4", kUnavailable, ""},
                      FailureCase{"OutsideTheDeviceStorage", "/etc/hostname", kUnavailable,
                                  "device path \"/etc/hostname\" is outside the device storage"},
                      FailureCase{"ClimbingOutOfTheStorage", "/sdcard/../../etc/hostname", kUnavailable,
                                  "device path \"/sdcard/../../etc/hostname\" climbs with \"..\""},
                      FailureCase{"AnotherProtocol", "pipe:0", kUnavailable,
                                  "\"pipe:0\" is neither a device path nor an http(s):// or file:// address"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::pico::testing
