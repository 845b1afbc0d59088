#include <gtest/gtest.h>

#include <vector>

#include "desktop/gl/async_readback.hpp"
#include "desktop/gl/scaled_copy.hpp"
#include "gl_fixture.hpp"

namespace desktop::gl {
namespace {

Texture MakeRgbaTexture(int width, int height, const std::vector<std::uint8_t>& pixels) {
  Texture texture = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.empty() ? nullptr : pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  return texture;
}

class ReadbackTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::SharedContext(); }
};

// An 8 x 4 picture whose 4 x 4 halves are black but for one white corner texel: a copy that
// samples near each cell's centre sees black, an averaging one 1/16 grey. The right half is
// red, so the two halves stay apart.
TEST_F(ReadbackTest, ScaledCopyAveragesEachCellAndReadsBackLater) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t v = (x % 4 == 0 && y == 0) ? 255 : 0;
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x >= 4 ? 255 : v), v, v, 255});
    }
  Texture source = MakeRgbaTexture(8, 4, pixels);
  Texture destination = MakeRgbaTexture(2, 1, {});
  ScaledCopy copy;
  copy.Copy({source.get()}, 8, 4, destination.get(), 2, 1);

  AsyncReadback readback;
  std::vector<std::uint8_t> result;
  int completions = 0;
  readback.Request(destination.get(), 2, 1, [&](std::span<const std::uint8_t> rgba) {
    result.assign(rgba.begin(), rgba.end());
    ++completions;
  });
  EXPECT_EQ(readback.pending(), 1);
  EXPECT_EQ(completions, 0) << "a request never completes inside the call";
  readback.WaitAll();
  ASSERT_EQ(completions, 1);
  ASSERT_EQ(result.size(), 8u);
  EXPECT_TRUE(testing::Near({result[0], result[1], result[2], result[3]}, {16, 16, 16, 255}, 2));
  EXPECT_TRUE(testing::Near({result[4], result[5], result[6], result[7]}, {255, 16, 16, 255}, 2));
  EXPECT_EQ(readback.pending(), 0);
}

TEST_F(ReadbackTest, CompletesInRequestOrderAndReusesSlotsFromCompletions) {
  Texture a = MakeRgbaTexture(1, 1, {10, 20, 30, 255});
  Texture b = MakeRgbaTexture(1, 1, {40, 50, 60, 255});
  AsyncReadback readback;
  std::vector<int> seen;
  readback.Request(a.get(), 1, 1, [&](std::span<const std::uint8_t> rgba) {
    seen.push_back(rgba[0]);
    // A completion that asks for the next read, as a per-packet capture does.
    readback.Request(b.get(), 1, 1, [&](std::span<const std::uint8_t> next) { seen.push_back(next[0]); });
  });
  readback.Request(b.get(), 1, 1, [&](std::span<const std::uint8_t> rgba) { seen.push_back(rgba[0]); });
  glFinish();
  readback.Poll();
  EXPECT_EQ(seen, (std::vector<int>{10, 40}));
  EXPECT_EQ(readback.pending(), 1);
  glFinish();
  readback.Poll();
  EXPECT_EQ(seen, (std::vector<int>{10, 40, 40}));
}

}  // namespace
}  // namespace desktop::gl
