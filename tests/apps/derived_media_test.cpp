// What the set-up step derives for the training (scripts/assets.d): the test-card movies as the
// program sees them and as ffprobe sees them, and the voice prompts where the engine looks.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../../apps/vantrel/resource_roots.hpp"
#include "../support/vantrel_program.hpp"
#include "vorn/audio/audio_clip.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel {
namespace {

const std::filesystem::path kDerived = std::filesystem::path(VANTREL_SOURCE_DIR) / "build" / "assets";

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

struct Movie {
  const char* file;
  int width, height;
  const char* format;  // what the training resolves from the name and size alone
};

class TrainingMovies : public ::testing::TestWithParam<Movie> {};

TEST_P(TrainingMovies, HaveTheirSizeFormatAndASoundTrackAsLongAsThePicture) {
  const Movie& m = GetParam();
  const auto path = kDerived / "Movies" / m.file;
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing: run scripts/make-assets";

  const auto info = testing::RunVantrel("media info --json " + path.string(), "", false);
  ASSERT_EQ(info.exitCode, 0) << info.output;
  const auto program = boost::json::parse(info.output).as_object();
  EXPECT_EQ(program.at("width").to_number<int>(), m.width);
  EXPECT_EQ(program.at("height").to_number<int>(), m.height);
  EXPECT_EQ(program.at("format").as_string(), m.format);

  // A sound track that ends before the picture would leave a silent gap at every loop.
  const auto probe = boost::json::parse(
      Output("ffprobe -v error -show_entries stream=codec_type,duration -of json '" + path.string() + "'"));
  double video = 0, audio = 0;
  for (const auto& stream : probe.at("streams").as_array()) {
    const auto& s = stream.as_object();
    const double seconds = std::stod(std::string(s.at("duration").as_string()));
    (s.at("codec_type").as_string() == "video" ? video : audio) = seconds;
  }
  EXPECT_GE(video, 2.0);
  EXPECT_LE(video, 8.0);
  EXPECT_NEAR(audio, video, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Cards, TrainingMovies,
                         ::testing::Values(Movie{"360_mono_test_card.mp4", 4096, 2048, "360"},
                                           Movie{"180_sbs_test_card.mp4", 4096, 2048, "180_sbs"},
                                           Movie{"360_tb_test_card.mp4", 2048, 2048, "360_tb"},
                                           Movie{"flat_16x9_test_card.mp4", 1920, 1080, "flat"}),
                         [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

TEST(VoicePrompts, EachLanguageHasBothSpokenClipsWhereTheEngineLoadsThem) {
  if (!std::filesystem::exists("/usr/bin/espeak-ng")) GTEST_SKIP() << "no espeak-ng: the prompts are left out";
  vorn::Engine engine(nullptr, app::ResourceRoots());
  for (const char* language : {"En", "He", "Ar", "Ru", "Es", "Fr"}) {
    for (const char* prompt : {"Breathing/Inhale", "Breathing/Exhale"}) {
      const std::string path = std::string(prompt) + language;
      const vorn::AudioClip* clip = vorn::AudioClip::Load(engine, path);
      ASSERT_NE(clip, nullptr) << path;
      // A word, not a click or a sentence, and spoken rather than silent.
      EXPECT_GT(clip->length(), 0.4f) << path;
      EXPECT_LT(clip->length(), 3.0f) << path;
      const auto& samples = clip->pcm()->samples;
      float peak = 0;
      for (float s : samples) peak = std::max(peak, std::abs(s));
      EXPECT_GT(peak, 0.1f) << path;
    }
  }
}

}  // namespace
}  // namespace vantrel
