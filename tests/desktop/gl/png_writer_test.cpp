#include "desktop/gl/png_writer.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "../../support/temp_dir.hpp"

namespace desktop::gl {
namespace {

TEST(PngWriterTest, WritesRowsTopFirstAndReadsBackExactly) {
  // 3 x 2: the top row red, green, blue; the bottom row translucent grey.
  const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                            128, 128, 128, 64, 128, 128, 128, 64, 128, 128, 128, 64};
  const TempDir dir;
  const auto path = dir / "frame.png";
  WritePng(path, 3, 2, pixels);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(read, pixels);
}

TEST(PngWriterTest, FailuresSayWhatAndWhere) {
  const TempDir dir;
  const std::vector<std::uint8_t> pixels(16, 0);
  EXPECT_THROW(WritePng(dir / "short.png", 3, 2, pixels), std::runtime_error);
  try {
    WritePng(dir / "no_such_dir" / "x.png", 2, 2, pixels);
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_dir"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace desktop::gl
