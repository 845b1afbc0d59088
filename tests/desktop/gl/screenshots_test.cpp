#include "desktop/gl/screenshots.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <tuple>

#include "../../support/temp_dir.hpp"
#include "gl_fixture.hpp"

namespace desktop::gl {
namespace {

// Which frames of a 75 Hz run (frame start times 0, 1/75, ...) take a picture.
std::vector<int> PictureFrames(ScreenshotSchedule schedule, int frames) {
  std::vector<int> taken;
  for (int i = 0; i < frames; ++i) {
    const bool due = schedule.DueAt(i / 75.0);
    EXPECT_EQ(schedule.Take(i / 75.0), due) << i;
    if (due) taken.push_back(i);
  }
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
  EXPECT_FALSE(schedule.Take(0.5));
  EXPECT_TRUE(schedule.Take(3.2));  // 1, 2 and 3 passed in one frame: one picture
  EXPECT_FALSE(schedule.DueAt(3.9));
  EXPECT_FALSE(schedule.Take(3.9));
  EXPECT_TRUE(schedule.DueAt(4.0));
  EXPECT_TRUE(schedule.Take(4.0));
}

// A 4 x 2 frame: top row red, bottom row blue.
RenderTarget TwoRowFrame() {
  testing::SharedContext();
  RenderTarget frame(4, 2);
  frame.Bind();
  glEnable(GL_SCISSOR_TEST);
  for (auto [row, red, blue] : {std::tuple{0, 0.0f, 1.0f}, std::tuple{1, 1.0f, 0.0f}}) {
    glScissor(0, row, 4, 1);  // OpenGL's row 0 is the bottom one
    glClearColor(red, 0, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return frame;
}

TEST(ScreenshotWriterTest, WritesTheFrameUprightNamedByItsTimeIntoANewFolder) {
  const RenderTarget frame = TwoRowFrame();
  const TempDir dir;
  ScreenshotWriter writer;
  const auto file = writer.Write(frame, dir / "run", 5.0);
  EXPECT_EQ(file, dir / "run" / "frame_00005.000.png");
  writer.Flush();
  EXPECT_TRUE(writer.TakeFailures().empty());

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << image.message;
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 2u);
  EXPECT_TRUE(testing::Near(testing::PixelAt(read, 4, 0, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(testing::Near(testing::PixelAt(read, 4, 3, 1), {0, 0, 255, 255}));
}

TEST(ScreenshotWriterTest, PicturesQueuedAtTheEndAreStillWrittenAndFailuresAreReported) {
  const RenderTarget frame = TwoRowFrame();
  const TempDir dir;
  std::filesystem::create_directories(dir / "run" / "frame_00002.000.png");  // in the way of the second
  std::vector<std::string> failures;
  {
    ScreenshotWriter writer;
    for (int i = 1; i <= 6; ++i) writer.Write(frame, dir / "run", i);
    writer.Flush();
    failures = writer.TakeFailures();
    writer.Write(frame, dir / "run", 7);
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("frame_00002.000.png"), std::string::npos) << failures[0];
  for (int i : {1, 3, 4, 5, 6, 7})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "run" / fmt::format("frame_{:09.3f}.png", double(i)))) << i;
  EXPECT_THROW(ScreenshotWriter().Write(frame, dir / "run" / "frame_00001.000.png" / "below", 8), std::runtime_error);
}

}  // namespace
}  // namespace desktop::gl
