// The breathing pattern, the voice's decisions, and the spoken prompts of a running session.
#include <gmock/gmock.h>

#include "training/pico_breathing_voice.hpp"
#include "training_session.hpp"
#include "vorn/audio/audio_source.hpp"

namespace vantrel::pico::testing {
namespace {

using ::testing::ElementsAre;

struct PhaseCase {
  float elapsed, inhale, holdIn, exhale, holdOut;
  int phase;
  float expansion;
};

TEST(BreathingPhase, FollowsThePatternAndWraps) {
  for (const PhaseCase& c : {
           // The defaults: a 10 s cycle of 4 s in and 6 s out, no holds.
           PhaseCase{0, 4, 0, 6, 0, 0, 0}, PhaseCase{2, 4, 0, 6, 0, 0, 0.5f}, PhaseCase{4, 4, 0, 6, 0, 2, 1},
           PhaseCase{7, 4, 0, 6, 0, 2, 0.5f}, PhaseCase{10, 4, 0, 6, 0, 0, 0}, PhaseCase{32, 4, 0, 6, 0, 0, 0.5f},
           // Holds after inhaling and after exhaling.
           PhaseCase{5, 4, 2, 6, 2, 1, 1}, PhaseCase{9, 4, 2, 6, 2, 2, 0.5f}, PhaseCase{13, 4, 2, 6, 2, 3, 0},
           PhaseCase{14, 4, 2, 6, 2, 0, 0},
           // Too short and negative durations are raised: inhale and exhale to 0.5 s, holds to 0.
           PhaseCase{0.25f, 0, 0, 6, 0, 0, 0.5f}, PhaseCase{0.75f, 0, -3, 0.2f, -1, 2, 0.5f},
           // Before the pattern's start it wraps back into the previous cycle.
           PhaseCase{-1, 4, 0, 6, 0, 2, 1.0f / 6}}) {
    float expansion = -1;
    EXPECT_EQ(PicoPanoramicTraining::BreathingPhase(c.elapsed, c.inhale, c.holdIn, c.exhale, c.holdOut, expansion), c.phase)
        << c.elapsed << " s of " << c.inhale << "/" << c.holdIn << "/" << c.exhale << "/" << c.holdOut;
    EXPECT_NEAR(expansion, c.expansion, 1e-5f) << c.elapsed << " s";
  }
}

// Observed phases in order, and the prompt due after each (0 inhale, 2 exhale, -1 none).
TEST(PicoBreathingVoiceGate, PromptsTheStartOfEachInhaleAndExhale) {
  PicoBreathingVoiceGate gate;
  gate.Enabled = true;
  std::vector<int> prompts;
  for (int phase : {0, 0, 1, 1, 2, 2, 3, 0, 2}) prompts.push_back(gate.Observe(phase));
  EXPECT_THAT(prompts, ElementsAre(0, -1, -1, -1, 2, -1, -1, 0, 2));

  PicoBreathingVoiceGate off;
  for (int phase : {0, 2, 0}) EXPECT_EQ(off.Observe(phase), -1);
  // Turned on later, it prompts the next change only.
  off.Enabled = true;
  EXPECT_EQ(off.Observe(0), -1);
  EXPECT_EQ(off.Observe(2), 2);
}

// A phase already running when the application comes back is not announced; the next is.
TEST(PicoBreathingVoiceGate, AfterAResumeOnlyTheNextChangeIsPrompted) {
  PicoBreathingVoiceGate gate;
  gate.Enabled = true;
  EXPECT_EQ(gate.Observe(0), 0);
  gate.SetPaused(true);
  EXPECT_EQ(gate.Observe(2), -1);
  gate.SetPaused(true);  // pausing twice resumes once
  gate.SetPaused(false);
  EXPECT_EQ(gate.Observe(2), -1);
  EXPECT_EQ(gate.Observe(2), -1);
  EXPECT_EQ(gate.Observe(0), 0);
  gate.SetPaused(false);  // not paused: nothing to prime
  EXPECT_EQ(gate.Observe(2), 2);
}

class BreathingVoiceTest : public TrainingTest {
 protected:
  // Runs until the movie's first frame; the breathing clock starts on the frame after.
  double StartBreathing() {
    EXPECT_TRUE(FramesUntil([&] { return HostSaw("movieFirstFrame"); }));
    const double start = clock.Now();
    Frame();
    return start;
  }
  // The clips played, with their start in seconds after `start`.
  std::vector<std::pair<std::string, int>> Prompts(double start) const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& played : audio.played())
      out.emplace_back(played.clip, static_cast<int>(std::lround(played.at - start)));
    return out;
  }
  vorn::AudioSource* Voice() const {
    for (const auto& component : training->node().components())
      if (auto* source = dynamic_cast<vorn::AudioSource*>(component.get()); source && source->clip) return source;
    return nullptr;
  }
  std::vector<std::tuple<std::string, std::string, desktop::PreferenceValue>> Pattern(int in, int holdIn, int out, int holdOut) {
    const std::string file(host::kPresentationPreferences);
    return {{file, "inhale_ticks", in}, {file, "hold_in_ticks", holdIn}, {file, "exhale_ticks", out}, {file, "hold_out_ticks", holdOut}};
  }
};

// 4 s in, 2 s hold, 6 s out, 2 s hold: the voice speaks at 0, 6, 14 and 20 s, in the
// interface language, at the prompt's settings.
TEST_F(BreathingVoiceTest, SpeaksAtTheStartOfEachInhaleAndExhale) {
  WriteVoiceClips("Fr");
  Build({.language = "fr", .preferences = Pattern(8, 4, 12, 4)});
  const double start = StartBreathing();
  RunFor(21);
  EXPECT_THAT(Prompts(start), ElementsAre(std::pair{std::string("InhaleFr"), 0}, std::pair{std::string("ExhaleFr"), 6},
                                          std::pair{std::string("InhaleFr"), 14}, std::pair{std::string("ExhaleFr"), 20}));
  const vorn::VoiceSettings settings = audio.played().front().settings;
  EXPECT_FLOAT_EQ(settings.volume, 0.8f);
  EXPECT_EQ(settings.priority, 80);
  EXPECT_FLOAT_EQ(settings.spatialBlend, 0);
  EXPECT_FALSE(settings.loop);
  EXPECT_EQ(CountLogged("[PicoBreathingVoice] Inhale"), 2u);
  EXPECT_EQ(CountLogged("[PicoBreathingVoice] Exhale"), 2u);
}

// Paused in the middle of an inhale and resumed during the exhale after it: that exhale is not
// announced, the next inhale is. A prompt playing when the application pauses stops.
TEST_F(BreathingVoiceTest, PauseAndResumeSkipThePhaseAlreadyRunning) {
  WriteVoiceClips("En");
  Build();
  const double start = StartBreathing();
  ASSERT_NE(Voice(), nullptr);
  EXPECT_TRUE(Voice()->isPlaying());
  engine.SetPaused(true);
  EXPECT_FALSE(Voice()->isPlaying());
  RunFor(6);
  engine.SetPaused(false);
  RunFor(5);
  EXPECT_THAT(Prompts(start), ElementsAre(std::pair{std::string("InhaleEn"), 0}, std::pair{std::string("InhaleEn"), 10}));
}

// Without clips for the interface language the prompts are off, said once; the guide breathes.
TEST_F(BreathingVoiceTest, MissingClipsSilenceThePromptsOnly) {
  WriteVoiceClips("En");
  Build({.language = "ar"});
  StartBreathing();
  RunFor(12);
  EXPECT_EQ(console.Messages(vorn::LogLevel::Warning),
            std::vector<std::string>{"[PicoBreathingVoice] Selected-language clips unavailable; prompts disabled"});
  EXPECT_TRUE(audio.played().empty());
  EXPECT_EQ(Voice(), nullptr);
  EXPECT_GT(Find("BreathingGuide70PercentTransparent")->localScale().x, 0.29f);
}

struct QuietCase {
  const char* name;
  const char* key;  // the presentation setting switched off
  friend void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }
};

class QuietVoiceTest : public BreathingVoiceTest, public ::testing::WithParamInterface<QuietCase> {};

// A hidden guide prompts nothing even with voice prompts on, and reports no phase; prompts
// switched off leave the guide to breathe silently. Neither looks for clips.
TEST_P(QuietVoiceTest, SaysNothing) {
  Build({.preferences = {{std::string(host::kPresentationPreferences), GetParam().key, false}}});
  StartBreathing();
  RunFor(11);
  EXPECT_TRUE(audio.played().empty());
  EXPECT_TRUE(console.Messages(vorn::LogLevel::Warning).empty());
  const bool guide = std::string(GetParam().key) != "breathing";
  EXPECT_EQ(training->TelemetryBreathingPhase(), guide ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(Settings, QuietVoiceTest,
                         ::testing::Values(QuietCase{"GuideHidden", "breathing"}, QuietCase{"PromptsOff", "voice_prompts"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::pico::testing
