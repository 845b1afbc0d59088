// Textures whose pixels change in part (a glyph added to the atlas): the GPU copy gets just
// the changed part, with its part of each mipmap level, and must read back, level by level,
// as a whole upload of the same pixels does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gl/plane_upload_thread.hpp"
#include "desktop/gl/texture_cache.hpp"
#include "scene_fixture.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/texture_2d.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_mesh.hpp"

namespace desktop::gl {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Levels 0..3 of a GPU texture, as the driver holds them.
std::vector<Pixels> ReadLevels(GLuint texture, int levels) {
  std::vector<Pixels> result;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int level = 0; level <= levels; ++level) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    Pixels& pixels = result.emplace_back(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  return result;
}

// Where two sets of levels differ by more than `tolerancePerLevel` times the level in any
// channel: the first byte, and how many.
::testing::AssertionResult SameLevels(const std::vector<Pixels>& actual, const std::vector<Pixels>& expected,
                                      int tolerancePerLevel = 0) {
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "level counts differ";
  for (size_t level = 0; level < actual.size(); ++level) {
    if (actual[level].size() != expected[level].size())
      return ::testing::AssertionFailure() << "level " << level << " sizes differ";
    const int tolerance = tolerancePerLevel * static_cast<int>(level);
    size_t first = 0, differing = 0;
    for (size_t i = 0; i < actual[level].size(); ++i)
      if (std::abs(actual[level][i] - expected[level][i]) > tolerance && differing++ == 0) first = i;
    if (differing)
      return ::testing::AssertionFailure() << "level " << level << ": " << differing << " bytes differ, first at byte "
                                           << first << " (" << int{actual[level][first]} << " for "
                                           << int{expected[level][first]} << ")";
  }
  return ::testing::AssertionSuccess();
}

class TextureCacheTest : public testing::SceneFixture {
 protected:
  static constexpr int kLevels = 3;  // the atlas is sampled down to this level

  void SetUp() override {
    testing::SceneFixture::SetUp();
    uploads = std::make_unique<PlaneUploads>(*renderer);
    copier = std::make_unique<ScaledCopy>();
  }
  void TearDown() override {
    copier.reset();
    uploads.reset();
    testing::SceneFixture::TearDown();
  }
  std::unique_ptr<TextureCache> NewCache() { return std::make_unique<TextureCache>(*uploads, *copier); }

  // The levels a cache that has not seen `texture` before uploads for it whole.
  std::vector<Pixels> WholeUpload(const vorn::Texture& texture) { return ReadLevels(NewCache()->Get(texture), kLevels); }

  std::unique_ptr<PlaneUploads> uploads;
  std::unique_ptr<ScaledCopy> copier;
};

// The atlas as the engine fills it, a glyph a frame (all ten digits with the first; three
// shelves' worth, regular and bold),
// uploaded after each: every level the text samples matches a whole upload of the final atlas,
// whose levels are the driver's own box filter of it, to rounding (the driver's filters in
// steps of 1/256 at each level, so a level can be a unit further off than the one above).
TEST_F(TextureCacheTest, AtlasFilledGlyphByGlyphReadsBackAsAWholeUpload) {
  vorn::Texture2D& atlas = vorn::Fonts::Of(engine).atlas().texture();
  auto cache = NewCache();
  cache->Get(atlas);
  auto& text = scene.CreateNode("Text").AddComponent<vorn::TextMesh>();
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%:.";
  for (const auto style : {vorn::FontStyle::Normal, vorn::FontStyle::Bold}) {
    text.SetFontStyle(style);
    for (const char letter : letters) {
      text.SetText(std::string(1, letter));
      const std::uint64_t before = atlas.version();
      Frame();
      if (letter < '1' || letter > '9') {
        ASSERT_GT(atlas.version(), before) << letter << ": not added to the atlas";
      }
      cache->Get(atlas);
    }
  }
  const std::vector<Pixels> whole = WholeUpload(atlas);
  EXPECT_TRUE(SameLevels(ReadLevels(cache->Get(atlas), kLevels), whole));

  Texture reference = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, reference.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.width(), atlas.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               atlas.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kLevels);
  glGenerateMipmap(GL_TEXTURE_2D);
  EXPECT_TRUE(SameLevels(ReadLevels(reference.get(), kLevels), whole, 1));
}

// Pixel writes of a pattern into parts of a picture, uploaded after each step: sizes that
// halve evenly to the last level and ones that do not, parts on the edges and corners, across
// cell boundaries, and more changes between two uploads than are kept apart.
TEST_F(TextureCacheTest, PartsChangedInStepsReadBackAsAWholeUpload) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<std::vector<vorn::PixelRect>> steps;  // parts written before each upload
  };
  std::vector<vorn::PixelRect> many;
  for (int i = 0; i < 13; ++i) many.push_back({(i * 7) % 60, (i * 11) % 60, 3, 2});
  const Case cases[] = {
      {"one part a step", 64, 64, {{{5, 3, 7, 9}}, {{30, 17, 1, 1}}, {{8, 8, 8, 8}}}},
      {"edges and corners", 64, 32, {{{0, 0, 3, 3}}, {{61, 29, 3, 3}}, {{0, 20, 64, 1}}, {{63, 0, 1, 32}}}},
      {"several parts between uploads", 64, 64, {{{1, 1, 2, 2}, {50, 40, 9, 9}, {20, 60, 4, 4}}}},
      {"more changes than kept apart", 64, 64, {many, {{33, 33, 2, 2}}}},
      {"odd size", 100, 61, {{{97, 58, 3, 3}}, {{10, 10, 20, 5}}}},
      {"smaller than the levels", 4, 2, {{{3, 1, 1, 1}}, {{0, 0, 2, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& picture = engine.CreateAsset<vorn::Texture2D>(c.width, c.height, c.name);
    auto cache = NewCache();
    cache->Get(picture);
    std::uint32_t seed = 1;
    for (const auto& step : c.steps) {
      for (const vorn::PixelRect& part : step) {
        auto pixels = picture.mutablePixels();
        for (int y = part.y; y < part.y + part.height; ++y)
          for (int x = part.x; x < part.x + part.width; ++x)
            for (int channel = 0; channel < 4; ++channel) {
              seed = seed * 1664525u + 1013904223u;
              pixels[(static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)) * 4 +
                     static_cast<size_t>(channel)] = static_cast<std::uint8_t>(seed >> 24);
            }
        picture.MarkPixelsChanged(part);
      }
      cache->Get(picture);
    }
    const int levels = MipLevels::Count(c.width, c.height, kLevels);  // 4 x 2 has levels down to 1 x 1
    EXPECT_TRUE(SameLevels(ReadLevels(cache->Get(picture), levels), ReadLevels(NewCache()->Get(picture), levels)));
  }
}

// The upload takes only the part marked: a pixel changed without saying so stays as it was on
// the GPU, while the marked one arrives.
TEST_F(TextureCacheTest, OnlyTheMarkedPartIsUploaded) {
  auto& picture = engine.CreateAsset<vorn::Texture2D>(64, 64, "picture");
  auto cache = NewCache();
  const GLuint gpu = cache->Get(picture);
  auto pixels = picture.mutablePixels();
  pixels[(10 * 64 + 10) * 4] = 200;  // unmarked
  pixels[(40 * 64 + 40) * 4] = 100;
  picture.MarkPixelsChanged({40, 40, 1, 1});
  cache->Get(picture);
  const Pixels level0 = ReadLevels(gpu, 0)[0];
  EXPECT_EQ(level0[(10 * 64 + 10) * 4], 0);
  EXPECT_EQ(level0[(40 * 64 + 40) * 4], 100);
}

// A texture uploaded from the CPU, then written by the GPU (a scaled copy into it), whose CPU
// pixels then change in part: the GPU copy no longer holds the CPU pixels around that part, so
// all of them go up.
TEST_F(TextureCacheTest, PartChangedAfterTheGpuWroteTheTextureUploadsItWhole) {
  const auto readBack = [&](const vorn::Texture& texture) {
    std::vector<std::uint8_t> pixels;
    bool arrived = false;
    vorn::Graphics::RequestReadback(engine, texture, [&](const vorn::ReadbackResult& r) {
      pixels.assign(r.GetData().begin(), r.GetData().end());
      arrived = true;
    });
    for (int frame = 0; frame < 5 && !arrived; ++frame) Frame();
    return pixels;
  };
  auto& red = engine.CreateAsset<vorn::Texture2D>(8, 8, "red");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) red.SetPixel(x, y, {1, 0, 0, 1});
  auto& target = engine.CreateAsset<vorn::RenderTexture>(8, 8, 0, "target");
  ASSERT_TRUE(target.Create());
  ASSERT_EQ(readBack(target).size(), 8u * 8u * 4u);  // its blank CPU pixels are on the GPU now
  vorn::Graphics::Blit(engine, red, target);          // and then red, the CPU's still blank
  auto pixels = target.mutablePixels();
  pixels[(2 * 8 + 2) * 4 + 1] = 255;
  pixels[(2 * 8 + 2) * 4 + 3] = 255;
  target.MarkPixelsChanged({2, 2, 1, 1});

  const std::vector<std::uint8_t> data = readBack(target);
  ASSERT_EQ(data.size(), 8u * 8u * 4u);
  EXPECT_TRUE(testing::Near(testing::PixelAt(data, 8, 0, 0), {0, 0, 0, 0}, 0)) << "red left from the GPU copy";
  EXPECT_TRUE(testing::Near(testing::PixelAt(data, 8, 2, 2), {0, 255, 0, 255}, 0));
}

// A movie picture copied on the upload thread while a frame is drawn: every binding of the frame
// keeps the picture it started with (the left and right eye once showed neighbouring pictures
// of a flat movie), and the next frame start swaps the new one in.
TEST_F(TextureCacheTest, APictureCopiedDuringAFrameShowsFromTheNextFrameOn) {
  PlaneUploadThread thread(testing::SharedContext().CreateShared());
  auto cache = NewCache();  // goes first: it waits for copies still on the thread
  cache->UploadOn(&thread);
  auto& texture = engine.CreateAsset<vorn::RenderTexture>(16, 8, 0, "movie");
  ASSERT_TRUE(texture.Create());
  vorn::PicturePlanes planes;
  planes.width = 16;
  planes.height = 8;
  planes.planeCount = 3;
  planes.bytesPerSample = 1;
  const auto show = [&](std::uint8_t luma) {
    std::shared_ptr<vorn::PlaneBuffer> buffer = uploads->Lend(planes.bytes());
    ASSERT_NE(buffer, nullptr);
    std::uint8_t* out = buffer->BeginWrite();
    ASSERT_NE(out, nullptr);
    std::fill(out, out + planes.bytes(), luma);
    buffer->EndWrite();
    cache->ShowPlanes(texture, planes, uploads->Hold(buffer));
  };
  const auto lumaShown = [&] { return ReadLevels(cache->Picture(texture).texture, 0)[0][0]; };
  // Frame starts until the shown picture changes from `before`.
  const auto nextFrameShowing = [&](GLuint before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cache->Picture(texture).texture == before && std::chrono::steady_clock::now() < deadline) {
      cache->AdvancePictures();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cache->Picture(texture).texture;
  };

  show(40);
  const GLuint first = nextFrameShowing(0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(lumaShown(), 40);

  show(200);  // its copy takes microseconds; the frame goes on for longer
  const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < frameEnd) {
    ASSERT_EQ(cache->Picture(texture).texture, first) << "a picture swapped in during the frame";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(lumaShown(), 40);
  EXPECT_NE(nextFrameShowing(first), first);
  EXPECT_EQ(lumaShown(), 200);
}

}  // namespace
}  // namespace desktop::gl
