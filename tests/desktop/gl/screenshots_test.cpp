#include "desktop/gl/screenshots.hpp"

#include <gtest/gtest.h>

#include "../temp_dir.hpp"
#include "gl_fixture.hpp"

namespace desktop::gl {
namespace {

// Which frames of a 75 Hz run (frame start times 0, 1/75, ...) take a picture.
std::vector<int> PictureFrames(ScreenshotSchedule schedule, int frames) {
  std::vector<int> taken;
  for (int i = 0; i < frames; ++i)
    if (schedule.Due(i / 75.0)) taken.push_back(i);
  return taken;
}

TEST(ScreenshotScheduleTest, TakesEachTimeOnceOnTheFirstFrameAtOrAfterIt) {
  EXPECT_EQ(PictureFrames(ScreenshotSchedule(1.0, {}), 300), (std::vector<int>{75, 150, 225}));
  // 0.5 s falls between frames 37 and 38; 2 s is exactly frame 150; 2.001 s shares frame 151.
  EXPECT_EQ(PictureFrames(ScreenshotSchedule(0, {2.001, 0.5, 2.0, 2.005}), 300), (std::vector<int>{38, 150, 151}));
  // Both kinds at once: "at 1" and the first "every 1" are one picture.
  EXPECT_EQ(PictureFrames(ScreenshotSchedule(1.0, {1.0, 1.5}), 160), (std::vector<int>{75, 113, 150}));
  EXPECT_TRUE(ScreenshotSchedule(0, {}).empty());
  EXPECT_FALSE(ScreenshotSchedule(0, {3}).empty());
}

TEST(ScreenshotScheduleTest, ALongFrameDoesNotMakeUpForMissedPictures) {
  ScreenshotSchedule schedule(1.0, {});
  EXPECT_FALSE(schedule.Due(0.5));
  EXPECT_TRUE(schedule.Due(3.2));  // 1, 2 and 3 passed in one frame: one picture
  EXPECT_FALSE(schedule.Due(3.9));
  EXPECT_TRUE(schedule.Due(4.0));
}

TEST(ScreenshotWriterTest, WritesTheFrameNamedByItsTimeIntoANewFolder) {
  testing::SharedContext();
  RenderTarget frame(4, 2);
  frame.Bind();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const TempDir dir;
  const auto folder = dir / "run";
  std::vector<std::uint8_t> scratch;
  const auto file = WriteScreenshot(frame, folder, 5.0, scratch);
  EXPECT_EQ(file.filename(), "frame_00005.000.png");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace
}  // namespace desktop::gl
