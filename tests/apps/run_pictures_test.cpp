// `vantrel run` with pictures: screenshots of a headless run on the software rasteriser.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using Outcome = vantrel::testing::ProgramOutcome;
using vantrel::testing::HostEventNames;

Outcome VantrelRun(const std::string& arguments, const TempDir& data) {
  // SDL's offscreen driver stands in for a display when a test opens a window.
  return vantrel::testing::RunVantrel("run " + arguments + " --data-dir " + data.path().string() + " --no-progress",
                                      "SDL_VIDEODRIVER=offscreen");
}

std::vector<std::filesystem::path> Pictures(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::exists(root / "screenshots")) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "screenshots"))
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {word(16), word(20)};
}

TEST(RunPictures, ScreenshotsOfBothEyesAreWrittenAtTheirTimesAndListed) {
  TempDir data;
  const Outcome run = VantrelRun("test_rig --frames 35 --screenshot-at 0.2 --screenshot-every 0.25 --screenshot-size 64x48", data);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto pictures = Pictures(data.path());
  // 0.2 s is frame 15 (0.2 at 75 Hz), 0.25 s frame 19 (0.2533); 35 frames end before 0.5 s.
  ASSERT_EQ(pictures.size(), 2u) << run.output;
  EXPECT_EQ(pictures[0].filename(), "frame_00000.200.png");
  EXPECT_EQ(pictures[1].filename(), "frame_00000.253.png");
  EXPECT_EQ(PngSize(pictures[0]), (std::pair<int, int>{128, 48}));
  EXPECT_NE(run.output.find(std::filesystem::relative(pictures[0], data.path()).string()), std::string::npos)
      << run.output;
}

// Headless pictures default to a headset's eye, where the world's small texts are legible.
TEST(RunPictures, DefaultPicturesHoldTwoHeadsetSizeEyes) {
  TempDir data;
  const Outcome run = VantrelRun("test_rig --frames 2 --screenshot-at 0", data);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto pictures = Pictures(data.path());
  ASSERT_EQ(pictures.size(), 1u) << run.output;
  EXPECT_EQ(PngSize(pictures[0]), (std::pair<int, int>{2 * 1920, 2160}));
}

TEST(RunPictures, TheRunIsTheSameWithAndWithoutPictures) {
  TempDir plain, pictured;
  const Outcome a = VantrelRun("test_rig --frames 30", plain);
  const Outcome b = VantrelRun("test_rig --frames 30 --screenshot-every 0.1", pictured);
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  // Event times are wall-clock stamps; the events and their order are what must agree.
  EXPECT_EQ(HostEventNames(plain.path() / "events.jsonl"), HostEventNames(pictured.path() / "events.jsonl"));
  EXPECT_TRUE(Pictures(plain.path()).empty());
  EXPECT_EQ(Pictures(pictured.path()).size(), 3u);
}

TEST(RunPictures, AWindowRunsInRealTimeAndTakesPicturesToo) {
  TempDir data;
  // SDL's offscreen driver leaks inside a Mesa driver it unloads, out of LeakSanitizer's reach.
  const Outcome run = vantrel::testing::RunVantrel(
      "run test_rig --frames 5 --window --window-both-eyes --screenshot-at 0 --screenshot-size 64x48 --data-dir " +
          data.path().string() + " --no-progress",
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ran 5 frames"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("real time"), std::string::npos) << run.output;
  // SDL's dummy driver stands in for a sound device.
  EXPECT_NE(run.output.find("sound: through the sound device"), std::string::npos) << run.output;
  EXPECT_EQ(Pictures(data.path()).size(), 1u) << run.output;
}

TEST(RunPictures, AWindowWithoutADisplayIsRefusedAndSaysWhatToDoInstead) {
  TempDir data;
  const Outcome run = vantrel::testing::RunVantrel(
      "run test_rig --frames 5 --window --data-dir " + data.path().string() + " --no-progress",
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("run: no window: there is no display to show it on"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ran 5 frames"), std::string::npos) << run.output;
}

TEST(RunPictures, ABadPictureSizeIsABadOption) {
  TempDir data;
  const Outcome run = VantrelRun("test_rig --frames 1 --screenshot-size 640by480", data);
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("--screenshot-size"), std::string::npos) << run.output;
}

}  // namespace
