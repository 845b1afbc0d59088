/*
 * Plays generated clips through AudioSource and through the output directly, on a manual clock, so
 * that play lengths and mix levels can be checked without a sound device. A source finds its
 * output through the engine's services; Run then moves the clock and steps the engine, and the
 * tests read isPlaying, the output's peak and its list of requested plays. The clips hold a
 * constant full-scale level, so the peak equals the volume in force. The last tests write WAV
 * files into a temporary resource root and load them by path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../support/temp_dir.hpp"
#include "vorn/audio/audio_clip.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/audio/silent_audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "wav_bytes.hpp"

namespace vorn {
namespace {

constexpr int kRate = 8000;

// A clip of `seconds` of constant full-scale sound at the output's rate.
PcmAudio Constant(double seconds, float level = 1.0f, int rate = kRate) {
  PcmAudio pcm;
  pcm.channels = 1;
  pcm.sampleRate = rate;
  // The sample count is seconds times rate, cut to a whole number: 0.2 s at 8000 Hz gives 1600
  // samples.
  pcm.samples.assign(static_cast<size_t>(seconds * rate), level);
  return pcm;
}

// Shared engine, clock and output. Members are destroyed in reverse order, so the clock must stay
// declared before the output and the engine that use it.
class AudioPlaybackTest : public testing::Test {
 protected:
  AudioPlaybackTest() : output(clock, kRate, 2), engine(&clock) {
    outputService = engine.services().Provide<AudioOutput>(output);
    engine.console().AddSink(&log);
    engine.NewScene("audio");
  }
  // The sink is declared after the engine and so dies first; it has to be taken off the console
  // before that.
  ~AudioPlaybackTest() override { engine.console().RemoveSink(&log); }

  AudioSource& Source(const AudioClip& clip) {
    auto& source = engine.scene().CreateNode("Voice").AddComponent<AudioSource>();
    // Nothing may start by itself, so that each play in a test comes from its own Play call.
    source.playOnAwake = false;
    source.clip = const_cast<AudioClip*>(&clip);
    return source;
  }
  void Run(double seconds, double step = 0.05) {
    // The small margin absorbs rounding in the summed steps: 0.9 s at 0.05 s is 18 steps, and
    // without it a sum just below 0.9 would add a nineteenth.
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock.Advance(step);
      engine.Step();
    }
  }

  ManualClock clock;
  SilentAudioOutput output;  // outlives the engine, whose sources stop on it as they go
  ServiceRegistration outputService;
  Engine engine;
  CapturingSink log;
};

TEST_F(AudioPlaybackTest, AClipPlaysForItsLengthAtItsPitch) {
  AudioClip& clip = engine.CreateAsset<AudioClip>("Tone", Constant(1.0));
  AudioSource& source = Source(clip);
  source.Play();
  EXPECT_TRUE(source.isPlaying());
  Run(0.9);
  EXPECT_TRUE(source.isPlaying());
  Run(0.2);
  EXPECT_FALSE(source.isPlaying());

  source.pitch = 2.0f;  // twice the speed: half the time
  source.Play();
  // The 1 s clip now lasts 0.5 s: it still plays at 0.45 s and has ended at 0.55 s.
  Run(0.45);
  EXPECT_TRUE(source.isPlaying());
  Run(0.1);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioPlaybackTest, ALoopingClipPlaysUntilStopped) {
  AudioClip& clip = engine.CreateAsset<AudioClip>("Tone", Constant(0.2));
  AudioSource& source = Source(clip);
  source.loop = true;
  source.Play();
  // Five times the clip's length, so it must have wrapped around to be still playing.
  Run(1.0);
  EXPECT_TRUE(source.isPlaying());
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioPlaybackTest, VolumeAndMuteScaleTheMixEvenWhilePlaying) {
  // A clip at another rate is resampled; a constant level survives that unchanged.
  AudioClip& clip = engine.CreateAsset<AudioClip>("Tone", Constant(5.0, 1.0f, 22050));
  AudioSource& source = Source(clip);
  source.volume = 0.5f;
  source.Play();
  Run(0.5);
  EXPECT_NEAR(output.peak(), 0.5f, 1e-4);
  source.volume = 0.25f;
  // The peak is a maximum since the last reset. Sound at the old volume has to pass before the
  // reset, or 0.5 would hide the new 0.25.
  Run(0.1);
  output.ResetPeak();
  Run(0.5);
  EXPECT_NEAR(output.peak(), 0.25f, 1e-4);
  source.mute = true;
  Run(0.1);
  output.ResetPeak();
  Run(0.5);
  EXPECT_EQ(output.peak(), 0.0f);
}

TEST_F(AudioPlaybackTest, TheOutputRecordsWhatEachPlayAskedFor) {
  AudioClip& clip = engine.CreateAsset<AudioClip>("InhaleEn", Constant(0.5));
  AudioSource& source = Source(clip);
  source.volume = 0.8f;
  source.priority = 80;
  source.spatialBlend = 0.0f;
  source.pitch = 1.0f;
  source.Play();
  source.Play();  // restarts instead of layering
  // Both requests are recorded, although the second replaces the first voice.
  ASSERT_EQ(output.played().size(), 2u);
  const auto& played = output.played().back();
  EXPECT_EQ(played.clip, "InhaleEn");
  EXPECT_FLOAT_EQ(played.settings.volume, 0.8f);
  EXPECT_EQ(played.settings.priority, 80);
  EXPECT_FALSE(played.settings.loop);
  EXPECT_TRUE(played.started);
  Run(0.1);
  EXPECT_NEAR(output.peak(), 0.8f, 1e-4);  // one voice, not two
}

TEST_F(AudioPlaybackTest, WhenEveryVoiceIsTakenOnlyAMoreImportantPlayGetsOne) {
  AudioClip& clip = engine.CreateAsset<AudioClip>("Tone", Constant(10.0));
  VoiceSettings background;
  background.priority = 200;
  // Fills every voice at priority 200. A lower number matters more, so 250 is refused with id 0
  // while 10 gets a voice.
  for (int i = 0; i < AudioMixer::kMaximumVoices; ++i) ASSERT_NE(output.Play(clip, background), 0u);
  VoiceSettings minor;
  minor.priority = 250;
  EXPECT_EQ(output.Play(clip, minor), 0u);
  VoiceSettings important;
  important.priority = 10;
  const auto id = output.Play(clip, important);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(output.IsPlaying(id));
  // The first entry after the filling plays is the refused one: it is recorded, but as not
  // started.
  EXPECT_FALSE(output.played()[AudioMixer::kMaximumVoices].started);
}

TEST_F(AudioPlaybackTest, WithoutAnOutputOrWhileDisabledASourceStaysSilent) {
  AudioClip& clip = engine.CreateAsset<AudioClip>("Tone", Constant(1.0));
  AudioSource& source = Source(clip);
  source.Play();
  source.SetEnabled(false);
  EXPECT_FALSE(source.isPlaying());
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  // Enabled again, so that the withdrawn output is the only reason left for silence.
  source.SetEnabled(true);
  outputService.Withdraw();
  source.Play();
  EXPECT_FALSE(source.isPlaying());
}

// Adds a temporary resource root to the playback fixture, whose constructor has already built the
// engine.
class AudioClipLoadTest : public AudioPlaybackTest {
 protected:
  AudioClipLoadTest() {
    std::filesystem::create_directories(root / "Breathing");
    engine.resources().AddRoot(root.path());
  }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // loads it. The folder must already exist.
    std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
  TempDir root;
};

TEST_F(AudioClipLoadTest, LoadsAWavResourceByPathWithoutExtension) {
  Write("Breathing/InhaleEn.wav", testing_wav::Mono16(std::vector<std::int16_t>(11025, 1000), 22050));
  AudioClip* clip = AudioClip::Load(engine, "Breathing/InhaleEn");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "InhaleEn");
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  // 11025 samples at 22050 Hz make 0.5 s.
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  EXPECT_TRUE(clip->LoadAudioData());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioClipLoadTest, AMissingClipIsAbsentAndABrokenOneSaysWhere) {
  // A missing clip gives null without any log line, unlike a damaged one, which also warns.
  EXPECT_EQ(AudioClip::Load(engine, "Breathing/InhaleAr"), nullptr);
  EXPECT_TRUE(log.lines().empty());

  // A bare RIFF/WAVE header of 12 bytes with no chunks after it, so reading gets past the
  // signature and fails on the absent fmt chunk.
  Write("Breathing/InhaleRu.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(AudioClip::Load(engine, "Breathing/InhaleRu"), nullptr);
  ASSERT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(log.Contains("Breathing/InhaleRu"));
  EXPECT_TRUE(log.Contains("no fmt chunk"));
}

}  // namespace
}  // namespace vorn
