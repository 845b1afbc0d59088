// The player against real movies made by the set-up step (scripts/assets.d/10-sample-media).
#include "vorn/video/video_player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <thread>

#include "vorn/audio/silent_audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/cpu_texture_device.hpp"

#if defined(__SANITIZE_THREAD__)
// FFmpeg's worker threads hand frames to each other through atomics ThreadSanitizer cannot
// see in the uninstrumented libraries; the player's own hand-offs stay checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\nrace:libavutil.so\nrace:libswscale.so\nrace:libswresample.so\n";
}
#endif

namespace vorn {
namespace {

std::string Media(const char* name) { return std::string(VANTREL_BINARY_DIR) + "/../assets/Media/" + name; }

class VideoPlayerTest : public testing::Test {
 protected:
  VideoPlayerTest() : audio(clock), engine(&clock) {
    audioService = engine.services().Provide<AudioOutput>(audio);
    engine.NewScene("video");
  }

  void SetUp() override {
    if (!std::filesystem::exists(Media("flat_16x9.mp4"))) GTEST_SKIP() << "sample media missing: run scripts/make-assets";
  }

  VideoPlayer& Player(const std::string& url) {
    auto& player = engine.scene().CreateNode("Movie").AddComponent<VideoPlayer>();
    player.playOnAwake = false;
    player.url = url;
    return player;
  }
  RenderTexture& Texture(VideoPlayer& player, int width, int height) {
    auto& texture = engine.CreateAsset<RenderTexture>(width, height);
    EXPECT_TRUE(texture.Create());
    player.targetTexture = &texture;
    return texture;
  }
  // One frame of `step` seconds; the decoder is a real thread, so it gets a moment each frame.
  void Frame(double step = 1.0 / 60) {
    clock.Advance(step);
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Frames (each of `step` seconds) until `done`, within a real-time deadline.
  bool RunUntil(const std::function<bool()>& done, double step = 1.0 / 60, double deadlineSeconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame(step);
    }
    return true;
  }
  static bool DecodersFinish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RunningVideoDecoderThreads() > 0)
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }

  ManualClock clock;
  SilentAudioOutput audio;  // outlives the engine
  ServiceRegistration audioService;
  Engine engine;
};

struct PrepareCase {
  const char* file;
  int width;
  int height;
  double length;
  int audioTracks;
};

class VideoPrepareTest : public VideoPlayerTest, public testing::WithParamInterface<PrepareCase> {};

TEST_P(VideoPrepareTest, ReportsTheTrueSizeAndLengthWithoutPlaying) {
  const PrepareCase& c = GetParam();
  VideoPlayer& player = Player(Media(c.file));
  int prepared = 0;
  player.prepareCompleted.Subscribe([&](VideoPlayer& p) {
    ++prepared;
    EXPECT_EQ(&p, &player);
  });
  std::string error;
  player.errorReceived.Subscribe([&](VideoPlayer&, const std::string& message) { error = message; });
  player.Prepare();
  ASSERT_TRUE(RunUntil([&] { return prepared > 0 || !error.empty(); })) << "no notification";
  ASSERT_EQ(error, "");
  EXPECT_TRUE(player.isPrepared());
  EXPECT_EQ(player.width(), c.width);
  EXPECT_EQ(player.height(), c.height);
  EXPECT_NEAR(player.length(), c.length, 0.05);
  EXPECT_EQ(player.audioTrackCount(), c.audioTracks);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(prepared, 1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(player.time(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(SampleMedia, VideoPrepareTest,
                         testing::Values(PrepareCase{"360_test_pattern.mp4", 4096, 2048, 3.0, 1},
                                         PrepareCase{"flat_16x9.mp4", 640, 360, 3.0, 1},
                                         PrepareCase{"360_sbs_pattern.mp4", 1024, 256, 2.0, 0},
                                         PrepareCase{"360_tb_pattern.mp4", 512, 512, 2.0, 0},
                                         PrepareCase{"chroma_blue.mp4", 640, 360, 3.0, 1},
                                         PrepareCase{"audio_only.m4a", 0, 0, 2.0, 1}));

// The quadrants of the test pattern at their centres: red, green / blue, white.
void ExpectTestPattern(std::span<const std::uint8_t> picture, int w, int h) {
  struct Probe {
    int x, y;
    std::uint8_t r, g, b;
  };
  for (const Probe& p : {Probe{w / 4, h / 4, 255, 0, 0}, Probe{3 * w / 4, h / 4, 0, 255, 0},
                         Probe{w / 4, 3 * h / 4, 0, 0, 255}, Probe{3 * w / 4, 3 * h / 4, 255, 255, 255}}) {
    const size_t at = (static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x)) * 4;
    ASSERT_LT(at + 3, picture.size());
    EXPECT_NEAR(picture[at], p.r, 12) << p.x << "," << p.y;
    EXPECT_NEAR(picture[at + 1], p.g, 12) << p.x << "," << p.y;
    EXPECT_NEAR(picture[at + 2], p.b, 12) << p.x << "," << p.y;
    EXPECT_EQ(picture[at + 3], 255);
  }
}

struct FirstFrameCase {
  const char* file;
  int textureWidth;
  int textureHeight;
};

class VideoFirstFrameTest : public VideoPlayerTest, public testing::WithParamInterface<FirstFrameCase> {};

TEST_P(VideoFirstFrameTest, TheFirstFrameIsReportedOnceAndTheTextureHoldsThePicture) {
  const FirstFrameCase& c = GetParam();
  VideoPlayer& player = Player(Media(c.file));
  player.isLooping = true;
  player.sendFrameReadyEvents = true;
  std::vector<std::int64_t> reported;
  RenderTexture* texture = nullptr;
  std::vector<std::uint8_t> picture;
  player.prepareCompleted.Subscribe([&](VideoPlayer& p) {
    texture = &Texture(p, c.textureWidth, c.textureHeight);
    p.Play();
  });
  player.frameReady.Subscribe([&](VideoPlayer& p, std::int64_t index) {
    reported.push_back(index);
    p.sendFrameReadyEvents = false;  // as the training does: only the first one matters
    picture.assign(texture->pixels().begin(), texture->pixels().end());
  });
  player.Prepare();
  ASSERT_TRUE(RunUntil([&] { return !reported.empty(); }));
  ASSERT_TRUE(RunUntil([&] { return player.frame() >= 20; }));
  EXPECT_EQ(reported, std::vector<std::int64_t>{0});
  EXPECT_TRUE(player.isPlaying());
  ExpectTestPattern(picture, c.textureWidth, c.textureHeight);
}

INSTANTIATE_TEST_SUITE_P(SampleMedia, VideoFirstFrameTest,
                         testing::Values(FirstFrameCase{"flat_16x9.mp4", 640, 360},
                                         FirstFrameCase{"flat_16x9.mp4", 200, 90},  // scaled and squeezed
                                         FirstFrameCase{"360_test_pattern.mp4", 512, 256},
                                         // tagged colour matrix and range
                                         FirstFrameCase{"flat_bt709.mp4", 320, 180},
                                         FirstFrameCase{"flat_full_range.mp4", 320, 180}));

TEST_F(VideoPlayerTest, ANewTargetOfAnotherSizeGetsThePicturesFromThenOn) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  player.skipOnDrop = false;
  RenderTexture& small = Texture(player, 64, 36);
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return player.frame() >= 5; }, 1.0 / 30));
  const std::vector<std::uint8_t> lastSmall(small.pixels().begin(), small.pixels().end());
  RenderTexture& large = Texture(player, 320, 180);  // pictures of the old size are still queued
  const std::uint64_t blank = large.version();
  const std::int64_t switched = player.frame();
  ASSERT_TRUE(RunUntil([&] { return large.version() != blank && player.frame() > switched + 3; }, 1.0 / 30));
  ExpectTestPattern(large.pixels(), 320, 180);
  EXPECT_EQ(small.pixels().size(), 64u * 36u * 4u);
  EXPECT_TRUE(std::equal(lastSmall.begin(), lastSmall.end(), small.pixels().begin()));  // left as it was
  ExpectTestPattern(small.pixels(), 64, 36);
}

TEST_F(VideoPlayerTest, LoopingPlaysPastTheEndAndStartsOver) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  player.isLooping = true;
  player.skipOnDrop = false;  // every picture is shown, so the indices can be followed
  Texture(player, 64, 36);
  int loops = 0;
  player.loopPointReached.Subscribe([&](VideoPlayer&) { ++loops; });
  std::int64_t highest = -1;
  bool wrapped = false;
  player.Play();
  ASSERT_TRUE(RunUntil([&] {
    highest = std::max(highest, player.frame());
    wrapped = wrapped || (highest >= 80 && player.frame() < 10);
    return wrapped && player.frame() >= 10;
  }, 1.0 / 30));
  EXPECT_EQ(loops, 1);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_LT(player.time(), player.length());
}

TEST_F(VideoPlayerTest, WithoutLoopingPlaybackEndsAtTheLastFrame) {
  VideoPlayer& player = Player(Media("360_sbs_pattern.mp4"));
  player.skipOnDrop = false;
  Texture(player, 64, 16);
  int ends = 0;
  player.loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return ends > 0; }, 1.0 / 30));
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.frame(), 59);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, SkipOnDropShowsTheNewestPictureWhenTheClockRunsAhead) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  Texture(player, 64, 36);
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return player.frame() == 0; }));
  // Let the decoder fill its queue, then jump the clock a third of a second ahead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player.queuedFrames() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(player.queuedFrames(), 2);
  Frame(0.34);
  EXPECT_GT(player.skippedFrames(), 0);
  EXPECT_GT(player.frame(), 1);
}

TEST_F(VideoPlayerTest, TheAudioOnlyFileHasNoPicturesButPlaysItsSound) {
  VideoPlayer& player = Player(Media("audio_only.m4a"));
  player.audioOutputMode = VideoAudioOutputMode::Direct;
  bool prepared = false;
  player.prepareCompleted.Subscribe([&](VideoPlayer& p) {
    prepared = true;
    EXPECT_EQ(p.width(), 0);
    EXPECT_EQ(p.height(), 0);
  });
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return prepared && player.time() > 0.5; }));
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(player.frame(), -1);
  ASSERT_EQ(audio.streams().size(), 1u);
  EXPECT_GT(audio.streams()[0].framesPlayed, 0u);
}

struct ErrorCase {
  const char* name;
  std::string url;
  const char* message;
};

class VideoErrorTest : public VideoPlayerTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(VideoErrorTest, RaisesAnErrorWithAReadableMessage) {
  std::ofstream(std::string(VANTREL_BINARY_DIR) + "/empty_movie.mp4").close();
  VideoPlayer& player = Player(GetParam().url);
  std::vector<std::string> errors;
  bool prepared = false;
  player.errorReceived.Subscribe([&](VideoPlayer&, const std::string& message) { errors.push_back(message); });
  player.prepareCompleted.Subscribe([&](VideoPlayer&) { prepared = true; });
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(GetParam().message), std::string::npos) << errors[0];
  EXPECT_FALSE(prepared);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.isPrepared());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoErrorTest,
    testing::Values(ErrorCase{"missing", Media("no_such_movie.mp4"), "No such file or directory"},
                    ErrorCase{"truncated", Media("truncated.mp4"), "Invalid data found when processing input"},
                    ErrorCase{"empty", std::string(VANTREL_BINARY_DIR) + "/empty_movie.mp4", "Cannot open"},
                    ErrorCase{"no_url", "", "No URL to play"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RouteCase {
  const char* name;
  VideoAudioOutputMode mode;
  float volume;  // direct volume, or the audio source's volume
  bool mute;
  float expectedGain;
};

// In lockstep each frame waits for the picture it shows, and so for the sound decoded before it:
// how much of the sound track has played by a second of movie does not depend on the machine.
class VideoAudioRouteTest : public VideoPlayerTest, public testing::WithParamInterface<RouteCase> {
 protected:
  VideoAudioRouteTest() { engine.SetLockstep(true); }
};

TEST_P(VideoAudioRouteTest, TheSoundTrackGoesWhereItIsRouted) {
  const RouteCase& c = GetParam();
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  Texture(player, 64, 36);
  player.audioOutputMode = c.mode;
  player.SetDirectAudioVolume(0, c.volume);
  player.SetDirectAudioMute(0, c.mute);
  auto& source = player.node().AddComponent<AudioSource>();
  source.volume = c.volume;
  source.mute = c.mute;
  player.SetTargetAudioSource(0, &source);
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return player.time() > 1.0; }));
  if (c.mode == VideoAudioOutputMode::None) {
    EXPECT_TRUE(audio.streams().empty());
    return;
  }
  ASSERT_EQ(audio.streams().size(), 1u);
  const auto stream = audio.streams()[0];
  // A second of movie has played a second of its sound, to within a frame.
  EXPECT_NEAR(static_cast<double>(stream.framesPlayed), 48000, 48000.0 / 60);
  // The sample's tone peaks at half of full scale.
  EXPECT_NEAR(stream.peak, 0.5f * c.expectedGain, 0.05f * c.expectedGain + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, VideoAudioRouteTest,
    testing::Values(RouteCase{"direct", VideoAudioOutputMode::Direct, 1.0f, false, 1.0f},
                    RouteCase{"direct_half", VideoAudioOutputMode::Direct, 0.5f, false, 0.5f},
                    RouteCase{"direct_muted", VideoAudioOutputMode::Direct, 1.0f, true, 0.0f},
                    RouteCase{"source_quarter", VideoAudioOutputMode::AudioSource, 0.25f, false, 0.25f},
                    RouteCase{"source_muted", VideoAudioOutputMode::AudioSource, 1.0f, true, 0.0f},
                    RouteCase{"none", VideoAudioOutputMode::None, 1.0f, false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoPlayerTest, StoppingMidPlayIsCleanAndSilencesTheNotifications) {
  VideoPlayer& player = Player(Media("360_test_pattern.mp4"));
  Texture(player, 1024, 512);
  player.isLooping = true;
  player.sendFrameReadyEvents = true;
  int frames = 0;
  player.frameReady.Subscribe([&](VideoPlayer&, std::int64_t) { ++frames; });
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return frames >= 3; }));
  player.Stop();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.isPrepared());
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(player.time(), 0.0);
  const int seen = frames;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(frames, seen);
  EXPECT_TRUE(DecodersFinish());

  // It plays again from the start after a stop.
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return frames > seen; }));
  EXPECT_LT(player.frame(), 30);
}

TEST_F(VideoPlayerTest, DestroyingAPreparingPlayerLeavesNothingBehind) {
  int notified = 0;
  for (const char* file : {"360_test_pattern.mp4", "flat_16x9.mp4", "audio_only.m4a", "no_such_movie.mp4"}) {
    VideoPlayer& player = Player(Media(file));
    player.prepareCompleted.Subscribe([&](VideoPlayer&) { ++notified; });
    player.errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++notified; });
    player.Play();
    engine.DestroyImmediate(player.node());
  }
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(DecodersFinish());
}

// In lockstep the frames follow one another without a pause for the decoder, as a fixed-rate
// run's do; what a frame shows must still not depend on how fast the decoder was.
class LockstepTest : public VideoPlayerTest {
 protected:
  LockstepTest() { engine.SetLockstep(true); }
  void Step(double seconds) {
    clock.Advance(seconds);
    engine.Step();
  }
  static constexpr double kStep = 1.0 / 72;
};

// The movie is prepared in the frame after Prepare and plays in the frame that asks for it;
// from then on every frame shows the picture due at the simulated time, past the loop point.
TEST_F(LockstepTest, EveryFrameShowsThePictureDueAtItsTime) {
  VideoPlayer& player = Player(Media("360_sbs_pattern.mp4"));  // 2 s, 30 pictures a second
  player.isLooping = true;
  Texture(player, 64, 16);
  int prepared = 0, loops = 0;
  player.prepareCompleted.Subscribe([&](VideoPlayer& p) {
    ++prepared;
    p.Play();
  });
  player.loopPointReached.Subscribe([&](VideoPlayer&) { ++loops; });
  player.Prepare();
  Step(kStep);
  ASSERT_EQ(prepared, 1);
  ASSERT_EQ(player.frame(), 0);
  const double started = clock.Now();
  for (int i = 0; i < 200; ++i) {
    Step(kStep);
    const double played = clock.Now() - started;
    SCOPED_TRACE(played);
    ASSERT_NEAR(std::remainder(player.time() - played, 2.0), 0, 1e-4);  // the clock, less the loops
    ASSERT_EQ(player.frame(), static_cast<std::int64_t>(std::floor((player.time() + 1e-6) * 30)));
  }
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(player.skippedFrames(), 0);
}

// A movie that does not loop ends in the frame whose time reaches its length, having shown its
// last picture; a file that cannot be read is reported in the frame after Prepare.
TEST_F(LockstepTest, TheEndAndAFailureComeInTheirOwnFrame) {
  VideoPlayer& player = Player(Media("360_sbs_pattern.mp4"));
  Texture(player, 64, 16);
  int ends = 0;
  player.loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
  player.Play();
  Step(kStep);
  double before = 0;
  for (int i = 0; i < 200 && ends == 0; ++i) {
    before = player.time();
    Step(kStep);
  }
  ASSERT_EQ(ends, 1);
  EXPECT_LT(before, 2.0);
  EXPECT_GT(before, 2.0 - kStep - 1e-4);
  EXPECT_EQ(player.frame(), 59);
  EXPECT_FALSE(player.isPlaying());

  VideoPlayer& broken = Player(Media("truncated.mp4"));
  std::string error;
  broken.errorReceived.Subscribe([&](VideoPlayer&, const std::string& message) { error = message; });
  broken.Prepare();
  Step(kStep);
  EXPECT_NE(error, "");
}

// A texture device that converts pictures in planes itself, as a GPU renderer does: it lends
// plain memory, keeps a copy of the last picture shown and counts its buffers.
class PlaneDevice final : public TextureDevice {
 public:
  explicit PlaneDevice(Engine& engine) : cpu_(engine) {}
  ~PlaneDevice() override { RevokeAll(); }

  int maxTextureSize() const override { return cpu_.maxTextureSize(); }
  bool supportsAsyncReadback() const override { return true; }
  void Blit(const vorn::Texture& source, RenderTexture& target) override { cpu_.Blit(source, target); }
  void RequestReadback(const vorn::Texture& texture, ReadbackCallback done) override {
    cpu_.RequestReadback(texture, std::move(done));
  }
  void WaitAllReadbacks() override { cpu_.WaitAllReadbacks(); }

  bool TakesPlanes(const PicturePlanes&) const override { return true; }
  std::shared_ptr<PlaneBuffer> LendPlaneBuffer(std::size_t bytes) override {
    std::vector<std::uint8_t>& memory = memory_.emplace_back(bytes);
    return lent_.emplace_back(std::make_shared<PlaneBuffer>(this, memory.data(), bytes));
  }
  bool ShowPlanes(RenderTexture&, const PicturePlanes& layout, std::shared_ptr<PlaneBuffer>& buffer) override {
    if (!buffer || buffer->owner() != this || buffer->revoked()) return false;
    const std::uint8_t* data = memory_[Index(*buffer)].data();
    picture.assign(data, data + layout.bytes());
    planes = layout;
    ++shown;
    return true;  // copied, so the same buffer serves again
  }
  void ReturnPlaneBuffer(const std::shared_ptr<PlaneBuffer>& buffer) override {
    buffer->Revoke();
    ++returned;
  }
  void RevokeAll() {
    for (const auto& buffer : lent_) buffer->Revoke();
  }
  size_t lent() const { return lent_.size(); }

  PicturePlanes planes;
  std::vector<std::uint8_t> picture;
  int shown = 0;
  size_t returned = 0;

 private:
  size_t Index(const PlaneBuffer& buffer) const {
    for (size_t i = 0; i < lent_.size(); ++i)
      if (lent_[i].get() == &buffer) return i;
    return 0;
  }
  CpuTextureDevice cpu_;
  std::deque<std::vector<std::uint8_t>> memory_;  // stays put as it grows
  std::vector<std::shared_ptr<PlaneBuffer>> lent_;
};

class VideoPlanesTest : public VideoPlayerTest {
 protected:
  VideoPlanesTest() : deviceService(engine.services().Provide<TextureDevice>(device)) {}

  // The RGB the device would show at (x, y) of the last picture, from its planes and conversion.
  std::array<int, 3> PlanesRgb(int x, int y) const {
    const PicturePlanes& p = device.planes;
    const size_t chroma = static_cast<size_t>(y / 2) * static_cast<size_t>(p.chromaWidth()) + static_cast<size_t>(x / 2);
    const float sample[4] = {device.picture[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] / 255.0f,
                             device.picture[p.lumaBytes() + chroma] / 255.0f,
                             device.picture[p.lumaBytes() + p.chromaBytes() + chroma] / 255.0f, 1.0f};
    std::array<int, 3> rgb{};
    for (size_t c = 0; c < 3; ++c) {
      float v = 0;
      for (size_t i = 0; i < 4; ++i) v += p.toRgb[c][i] * sample[i];
      rgb[c] = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    }
    return rgb;
  }

  PlaneDevice device{engine};  // outlives the players, as a renderer does
  ServiceRegistration deviceService;
};

// A target of the movie's size gets its pictures as the decoder's planes, with the conversion
// that gives the test pattern's colours; the texture's CPU pixels stay unconverted.
TEST_F(VideoPlanesTest, PicturesOfTheTargetsSizeReachTheDeviceAsPlanes) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  RenderTexture& texture = Texture(player, 640, 360);
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return device.shown >= 5; }));
  EXPECT_EQ(device.planes.width, 640);
  EXPECT_EQ(device.planes.height, 360);
  EXPECT_EQ(device.planes.planeCount, 3);
  EXPECT_EQ(device.planes.bytesPerSample, 1);
  ASSERT_EQ(device.picture.size(), 640u * 360u * 3u / 2u);
  // Red, green / blue, white: the BT.601 limited-range luma, and the colours back.
  struct Probe {
    int x, y, luma;
    std::array<int, 3> rgb;
  };
  for (const Probe& p : {Probe{160, 90, 82, {255, 0, 0}}, Probe{480, 90, 145, {0, 255, 0}},
                         Probe{160, 270, 41, {0, 0, 255}}, Probe{480, 270, 235, {255, 255, 255}}}) {
    EXPECT_NEAR(device.picture[static_cast<size_t>(p.y) * 640 + static_cast<size_t>(p.x)], p.luma, 2) << p.x << "," << p.y;
    const auto rgb = PlanesRgb(p.x, p.y);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], p.rgb[c], 3) << p.x << "," << p.y << " channel " << c;
  }
  EXPECT_TRUE(std::all_of(texture.pixels().begin(), texture.pixels().end(), [](std::uint8_t v) { return v == 0; }));
}

// A target of another size needs scaling, which the device does not do for planes: those
// pictures are converted to RGBA as without it.
TEST_F(VideoPlanesTest, ATargetOfAnotherSizeGetsRgbaPictures) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  RenderTexture& texture = Texture(player, 320, 180);
  const std::uint64_t blank = texture.version();
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return texture.version() != blank && player.frame() >= 3; }));
  EXPECT_EQ(device.shown, 0);
  EXPECT_EQ(device.lent(), 0u);
  ExpectTestPattern(texture.pixels(), 320, 180);
}

// Stopping gives every lent buffer back; a device that takes its buffers back while the movie
// plays (a renderer going away) leaves the player converting to RGBA from then on.
TEST_F(VideoPlanesTest, LentBuffersGoBackOnStopAndRevokedOnesEndThePlanes) {
  VideoPlayer& player = Player(Media("flat_16x9.mp4"));
  player.isLooping = true;
  RenderTexture& texture = Texture(player, 640, 360);
  player.Play();
  ASSERT_TRUE(RunUntil([&] { return device.shown >= 3; }));
  player.Stop();
  EXPECT_GT(device.lent(), 0u);
  EXPECT_EQ(device.returned, device.lent());
  EXPECT_TRUE(DecodersFinish());

  player.Play();
  const int before = device.shown;
  ASSERT_TRUE(RunUntil([&] { return device.shown > before + 2; }));
  device.RevokeAll();
  deviceService.Withdraw();  // the CPU device from now on
  const std::uint64_t version = texture.version();
  ASSERT_TRUE(RunUntil([&] { return texture.version() != version && player.frame() > 10; }));
  ExpectTestPattern(texture.pixels(), 640, 360);
}

}  // namespace
}  // namespace vorn
