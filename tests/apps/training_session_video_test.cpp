// `vantrel run training` with a host script that gives a session video (a device path), switches
// to another (a file address) and clears it, at a fixed rate with pictures (the decoders kept in
// lockstep, so the timeline holds on a loaded machine): what the host records, what the log says,
// and the keyed person over the 360 movie in both eyes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

const std::filesystem::path kDerived = std::filesystem::path(VANTREL_SOURCE_DIR) / "build" / "assets";

// The picture's pixels as ffmpeg decodes them: RGB, top row first.
std::vector<unsigned char> DecodeRgb(const std::filesystem::path& png, int width, int height) {
  const std::string command =
      "ffmpeg -nostdin -loglevel error -i '" + png.string() + "' -f rawvideo -pix_fmt rgb24 -";
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  const size_t read = std::fread(rgb.data(), 1, rgb.size(), pipe);
  ::pclose(pipe);
  if (read != rgb.size()) return {};
  return rgb;
}

size_t Find(const std::string& text, const std::string& what, size_t from = 0) { return text.find(what, from); }

TEST(TrainingSessionVideo, TheHostGivesSwitchesAndClearsItAndThePersonStandsKeyedOverTheMovie) {
  for (const char* file : {"Session/session_blue_screen.mp4", "Movies/360_mono_test_card.mp4", "Media/flat_16x9.mp4"})
    ASSERT_TRUE(std::filesystem::exists(kDerived / file)) << file << " missing: run scripts/make-assets";
  TempDir data;
  std::filesystem::create_directories(data / "sdcard" / "Movies");
  std::filesystem::copy_file(kDerived / "Session/session_blue_screen.mp4", data / "sdcard/Movies/session.mp4");
  const std::string other = "file://" + (kDerived / "Media/flat_16x9.mp4").string();
  {
    std::ofstream script(data / "session_video.json");
    // The head tilts up to the screen's direction, 22.5 degrees above the horizon.
    script << R"({"unit": "seconds",
      "head": [{"at": 0, "rotation": [0, 0, 0]}, {"at": 1, "rotation": [-22.5, 0, 0]}],
      "host": [{"at": 0.5, "event": "sessionVideoUrl", "url": "/sdcard/Movies/session.mp4"},
               {"at": 4.5, "event": "sessionVideoUrl", "url": ")"
           << other << R"("},
               {"at": 6, "event": "sessionVideoUrl", "url": null}]})";
  }
  const auto run = vantrel::testing::RunVantrel(
      "run training --seconds 7 --no-progress --data-dir " + data.path().string() + " --input " +
      (data / "session_video.json").string() + " --pref pico_movie.path=file://" +
      (kDerived / "Movies/360_mono_test_card.mp4").string() +
      // The breathing sphere would stand between the person and the screen.
      " --pref pico_presentation.breathing=false --screenshot-at 4 --screenshot-size 640x360");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // The host's side: the three addresses in their order.
  std::vector<std::string> addresses;
  for (const auto& event : vantrel::testing::HostEvents(data / "events.jsonl"))
    if (event.at("event").as_string() == "sessionVideoUrl")
      addresses.push_back(event.at("url").is_null() ? "null" : std::string(event.at("url").as_string()));
  EXPECT_EQ(addresses, (std::vector<std::string>{"/sdcard/Movies/session.mp4", other, "null"}));

  // The log: the main movie first, then each video with its sound and its first picture, and
  // nothing after the host cleared it.
  const std::string& log = run.output;
  const size_t movie = Find(log, "[PicoMovie] First decoded frame");
  const size_t audio1 = Find(log, "[PicoChroma] Audio mode=Direct gain=0.15848932", movie);
  const size_t playing1 = Find(log, "[PicoChroma] Session video playing with blue removed in both eyes", audio1);
  const size_t audio2 = Find(log, "[PicoChroma] Audio mode=Direct", playing1 + 1);
  const size_t playing2 = Find(log, "[PicoChroma] Session video playing", audio2);
  ASSERT_NE(movie, std::string::npos) << log;
  ASSERT_NE(playing1, std::string::npos) << log;
  ASSERT_NE(playing2, std::string::npos) << log;
  EXPECT_EQ(Find(log, "[PicoChroma] Session video playing", playing2 + 1), std::string::npos) << log;
  EXPECT_EQ(Find(log, "[PicoChroma] Auxiliary video unavailable"), std::string::npos) << log;

  // The picture at 4 s: in each eye the person's red shirt, and nowhere the blue of the screen.
  std::filesystem::path picture;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "screenshots"))
    if (entry.path().extension() == ".png") picture = entry.path();
  ASSERT_FALSE(picture.empty()) << log;
  const auto rgb = DecodeRgb(picture, 1280, 360);
  ASSERT_FALSE(rgb.empty());
  for (int eye : {0, 1}) {
    int shirt = 0, screenBlue = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = eye * 640; x < (eye + 1) * 640; ++x) {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * 1280 + x) * 3];
        shirt += p[0] >= 105 && p[0] <= 200 && p[1] < 70 && p[2] < 80;
        screenBlue += p[2] > 150 && p[2] > std::max(p[0], p[1]) + 80;
      }
    EXPECT_GT(shirt, 20) << "eye " << eye << ": no keyed person in " << picture;
    EXPECT_EQ(screenBlue, 0) << "eye " << eye << ": blue screen left in " << picture;
  }
}

}  // namespace
