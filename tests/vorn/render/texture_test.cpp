#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "vorn/core/engine.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/texture_2d.hpp"

namespace vorn {
namespace {

class TextureTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Engine engine{&clock};
  Scene& scene = engine.NewScene("textures");

  void Frame() {
    clock.Advance(1.0 / 60);
    engine.Step();
  }
  // A 4 x 2 picture: red channel = x * 10 + y, green = 200, blue = 255 on the top row, alpha 255.
  Texture2D& Picture() {
    Texture2D& t = engine.CreateAsset<Texture2D>(4, 2);
    auto px = t.mutablePixels();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        auto* p = px.data() + (y * 4 + x) * 4;
        p[0] = static_cast<std::uint8_t>(x * 10 + y);
        p[1] = 200;
        p[2] = y == 0 ? 255 : 0;
        p[3] = 255;
      }
    t.MarkPixelsChanged();
    return t;
  }
};

TEST_F(TextureTest, RenderTextureStorageFollowsCreateAndRelease) {
  RenderTexture& t = engine.CreateAsset<RenderTexture>(8, 4);
  EXPECT_FALSE(t.IsCreated());
  EXPECT_TRUE(t.pixels().empty());
  ASSERT_TRUE(t.Create());
  EXPECT_EQ(t.pixels().size(), 8u * 4u * 4u);
  t.Release();
  EXPECT_TRUE(t.pixels().empty());
  EXPECT_FALSE(engine.CreateAsset<RenderTexture>(0, 4).Create());
  EXPECT_FALSE(engine.CreateAsset<RenderTexture>(RenderTexture::kMaximumSize + 1, 4).Create());
}

TEST_F(TextureTest, SwappedPixelsAreTakenOverOnlyAtTheStorageSize) {
  RenderTexture& t = engine.CreateAsset<RenderTexture>(2, 1);
  PixelBuffer buffer(8, 7);
  EXPECT_FALSE(t.SwapPixels(buffer));  // no storage before Create
  ASSERT_TRUE(t.Create());
  t.mutablePixels()[0] = 1;
  const std::uint64_t version = t.version();
  const std::uint8_t* filled = buffer.data();
  ASSERT_TRUE(t.SwapPixels(buffer));
  EXPECT_EQ(t.pixels().data(), filled);  // taken over, not copied
  EXPECT_EQ(std::vector<std::uint8_t>(t.pixels().begin(), t.pixels().end()), std::vector<std::uint8_t>(8, 7));
  EXPECT_EQ(buffer, (PixelBuffer{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_GT(t.version(), version);

  PixelBuffer wrongSize(12, 9);
  EXPECT_FALSE(t.SwapPixels(wrongSize));
  EXPECT_EQ(wrongSize.size(), 12u);
  EXPECT_EQ(t.pixels()[0], 7);
}

TEST_F(TextureTest, ScaledCopyAveragesTheCoveredPixels) {
  Texture2D& source = Picture();
  RenderTexture& target = engine.CreateAsset<RenderTexture>(2, 1);
  Graphics::Blit(engine, source, target);  // creates the target
  ASSERT_TRUE(target.IsCreated());
  const auto px = target.pixels();
  // Left pixel covers x 0..1, y 0..1: red (0 + 1 + 10 + 11) / 4 = 5.5 -> 6; blue half 255.
  EXPECT_EQ(px[0], 6);
  EXPECT_EQ(px[1], 200);
  EXPECT_EQ(px[2], 128);
  EXPECT_EQ(px[3], 255);
  // Right pixel: (20 + 21 + 30 + 31) / 4 = 25.5 -> 26.
  EXPECT_EQ(px[4], 26);
}

// Shrinking by whole factors takes the integer path: each pixel must still be its block's
// mean, rounded half up, for odd block widths and for blocks wider than 1024 pixels (where
// the sums are carried out of their 16-bit lanes).
class WholeFactorCopy : public TextureTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(WholeFactorCopy, GivesEachBlocksMean) {
  const auto [width, height] = GetParam();
  Texture2D& source = engine.CreateAsset<Texture2D>(width, height);
  std::uint32_t seed = 12345;
  for (auto& byte : source.mutablePixels()) {
    seed = seed * 1664525u + 1013904223u;
    // Bright, so that a lane kept on for twice as many pixels as it may would overflow.
    byte = static_cast<std::uint8_t>(seed >> 24) | 0x80;
  }
  RenderTexture& target = engine.CreateAsset<RenderTexture>(8, 8);
  Graphics::Blit(engine, source, target);
  const int bw = width / 8, bh = height / 8;
  const auto in = source.pixels();
  for (int ty = 0; ty < 8; ++ty)
    for (int tx = 0; tx < 8; ++tx)
      for (int c = 0; c < 4; ++c) {
        std::uint64_t sum = 0;
        for (int y = ty * bh; y < (ty + 1) * bh; ++y)
          for (int x = tx * bw; x < (tx + 1) * bw; ++x) sum += in[(static_cast<size_t>(y) * width + x) * 4 + c];
        const std::uint64_t n = static_cast<std::uint64_t>(bw) * bh;
        ASSERT_EQ(target.pixels()[(static_cast<size_t>(ty) * 8 + tx) * 4 + c], (sum + n / 2) / n)
            << tx << "," << ty << " channel " << c;
      }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFactorCopy,
                         ::testing::Values(std::pair{8, 8}, std::pair{24, 16}, std::pair{40, 8}, std::pair{4104, 24},
                                           std::pair{16408, 8}, std::pair{2048, 1024}));

// A movie-sized copy runs beside the frame; what comes after it must still see the copy as of
// the picture it was given: the target read right away, a read-back of it, the source's storage
// handed to a decoder that overwrites it, a second copy in the same frame, a destroyed target.
TEST_F(TextureTest, ALargeCopyIsOfThePictureItWasGiven) {
  Texture2D& source = engine.CreateAsset<Texture2D>(2048, 1024);
  std::fill(source.mutablePixels().begin(), source.mutablePixels().end(), std::uint8_t{10});
  RenderTexture& first = engine.CreateAsset<RenderTexture>(8, 8);
  RenderTexture& second = engine.CreateAsset<RenderTexture>(8, 8);
  RenderTexture& dropped = engine.CreateAsset<RenderTexture>(8, 8);
  std::optional<ReadbackResult> firstRead, secondRead, droppedRead;

  Graphics::Blit(engine, source, first);
  Graphics::RequestReadback(engine, first, [&](const ReadbackResult& r) { firstRead = r; });
  PixelBuffer next(source.pixels().size(), 200);
  ASSERT_TRUE(source.SwapPixels(next));
  std::fill(next.begin(), next.end(), std::uint8_t{77});  // the decoder fills the old picture's storage
  Graphics::Blit(engine, source, second);
  Graphics::RequestReadback(engine, second, [&](const ReadbackResult& r) { secondRead = r; });
  Graphics::Blit(engine, source, dropped);
  Graphics::RequestReadback(engine, dropped, [&](const ReadbackResult& r) { droppedRead = r; });
  EXPECT_EQ(first.pixels()[0], 10);
  engine.Destroy(dropped);
  EXPECT_FALSE(firstRead || secondRead || droppedRead);
  Frame();

  ASSERT_TRUE(firstRead && secondRead && droppedRead);
  ASSERT_FALSE(firstRead->hasError() || secondRead->hasError());
  EXPECT_EQ(std::vector<std::uint8_t>(firstRead->GetData().begin(), firstRead->GetData().end()),
            std::vector<std::uint8_t>(8 * 8 * 4, 10));
  EXPECT_EQ(std::vector<std::uint8_t>(secondRead->GetData().begin(), secondRead->GetData().end()),
            std::vector<std::uint8_t>(8 * 8 * 4, 200));
  EXPECT_TRUE(droppedRead->hasError());
}

TEST_F(TextureTest, ScaledCopyOfUnevenSizesWeighsPartialPixels) {
  // 3 pixels into 2: each target pixel covers one and a half source pixels.
  Texture2D& source = engine.CreateAsset<Texture2D>(3, 1);
  const std::uint8_t reds[3] = {0, 90, 180};
  for (int x = 0; x < 3; ++x) source.mutablePixels()[static_cast<size_t>(x) * 4] = reds[x];
  RenderTexture& target = engine.CreateAsset<RenderTexture>(2, 1);
  Graphics::Blit(engine, source, target);
  EXPECT_EQ(target.pixels()[0], 30);   // (0 * 1 + 90 * 0.5) / 1.5
  EXPECT_EQ(target.pixels()[4], 150);  // (90 * 0.5 + 180 * 1) / 1.5
}

TEST_F(TextureTest, ReadbackCompletesInALaterFrameWithThePixelsAtRequest) {
  Texture2D& source = Picture();
  std::optional<ReadbackResult> result;
  int frameOfCompletion = -1;
  Frame();
  Graphics::RequestReadback(engine, source, [&](const ReadbackResult& r) {
    result = r;
    frameOfCompletion = engine.time().frameCount();
  });
  EXPECT_FALSE(result);  // never inside the request
  source.mutablePixels()[0] = 99;  // later writes are not part of it
  const int requestFrame = engine.time().frameCount();
  Frame();
  ASSERT_TRUE(result);
  EXPECT_GT(frameOfCompletion, requestFrame);
  EXPECT_FALSE(result->hasError());
  EXPECT_EQ(result->width(), 4);
  EXPECT_EQ(result->height(), 2);
  ASSERT_EQ(result->GetData().size(), 32u);
  EXPECT_EQ(result->GetData()[0], 0);
  EXPECT_EQ(result->GetData()[4 * 5], 11);  // x 1, y 1 (second row)
  EXPECT_EQ(result->GetData()[2], 255);     // top row first
}

TEST_F(TextureTest, ReadbackOfDestroyedOrEmptyTextureReportsAnError) {
  Texture2D& source = Picture();
  RenderTexture& never = engine.CreateAsset<RenderTexture>(8, 8);
  std::optional<ReadbackResult> destroyed, empty;
  Graphics::RequestReadback(engine, source, [&](const ReadbackResult& r) { destroyed = r; });
  Graphics::RequestReadback(engine, never, [&](const ReadbackResult& r) { empty = r; });
  engine.Destroy(source);
  Frame();
  ASSERT_TRUE(destroyed && empty);
  EXPECT_TRUE(destroyed->hasError());
  EXPECT_TRUE(destroyed->GetData().empty());
  EXPECT_TRUE(empty->hasError());
}

TEST_F(TextureTest, WaitAllCompletesOutstandingReadbacksOnce) {
  Texture2D& source = Picture();
  int calls = 0;
  Graphics::RequestReadback(engine, source, [&](const ReadbackResult&) { ++calls; });
  Graphics::WaitAllReadbacks(engine);
  EXPECT_EQ(calls, 1);
  Frame();
  EXPECT_EQ(calls, 1);
}

// What changed since a version, as a GPU copy that many versions behind asks: every part
// changed after it (inside the picture), exactly for the most recent ones and at least for
// older ones, nothing once current.
TEST_F(TextureTest, ChangedSinceCoversEveryPartChangedAfterTheVersion) {
  Texture2D& t = engine.CreateAsset<Texture2D>(64, 32);
  std::vector<std::pair<std::uint64_t, PixelRect>> changes;  // the version each made, the part inside
  for (int i = 0; i < 14; ++i) {
    const PixelRect part{(i * 13) % 70 - 4, (i * 5) % 36 - 2, 6, 3};  // some reach past an edge
    t.MarkPixelsChanged(part);
    const int left = std::max(part.x, 0), top = std::max(part.y, 0);
    changes.push_back({t.version(), {left, top, std::min(part.x + 6, 64) - left, std::min(part.y + 3, 32) - top}});
  }
  EXPECT_TRUE(t.ChangedSince(t.version()).empty());
  for (size_t from = 0; from < changes.size(); ++from) {
    const std::uint64_t version = changes[from].first - 1;
    PixelRect exact;
    for (size_t i = from; i < changes.size(); ++i) exact = exact.Union(changes[i].second);
    const PixelRect since = t.ChangedSince(version);
    SCOPED_TRACE(version);
    EXPECT_EQ(since.Union(exact), since) << "a changed part left out";
    EXPECT_TRUE(since.x >= 0 && since.y >= 0 && since.x + since.width <= 64 && since.y + since.height <= 32);
    if (changes.size() - from < 8) {
      EXPECT_EQ(since, exact);
    }
  }
  t.MarkPixelsChanged({70, 40, 5, 5});  // wholly outside: a new version, no pixel
  EXPECT_TRUE(t.ChangedSince(t.version() - 1).empty());
}

}  // namespace
}  // namespace vorn
