// The renderer as the engine's texture device: GPU copies and read-backs that complete on the
// main thread in a later frame, as they do without a renderer.
#include <gtest/gtest.h>

#include "scene_fixture.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/texture_2d.hpp"

namespace desktop::gl {
namespace {

class TextureDeviceTest : public testing::SceneFixture {};

TEST_F(TextureDeviceTest, RendererIsTheDeviceWithTheDriversSizeLimit) {
  EXPECT_EQ(&vorn::Graphics::Device(engine), renderer.get());
  GLint driverLimit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverLimit);
  EXPECT_EQ(vorn::Graphics::maxTextureSize(engine), std::min<int>(driverLimit, vorn::RenderTexture::kMaximumSize));
  EXPECT_TRUE(vorn::Graphics::supportsAsyncReadback(engine));
  textureDevice = {};
  renderer.reset();
  EXPECT_EQ(engine.renderer(), nullptr);
  EXPECT_EQ(vorn::Graphics::maxTextureSize(engine), 4096) << "the CPU device once the renderer is gone";
}

// A 4 x 2 picture (left half two white and two transparent texels, right half red) scaled to
// 2 x 1 on the GPU and read back: each pixel is its half's mean; the result arrives at the
// start of a later frame, never inside the request.
TEST_F(TextureDeviceTest, ScaledCopyAndReadBackArriveInALaterFrame) {
  auto& source = engine.CreateAsset<vorn::Texture2D>(4, 2, "source");
  source.SetPixel(0, 0, {1, 1, 1, 1});
  source.SetPixel(1, 1, {1, 1, 1, 1});
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) source.SetPixel(x, y, {1, 0, 0, 1});
  source.MarkPixelsChanged();
  auto& grid = engine.CreateAsset<vorn::RenderTexture>(2, 1, 0, "grid");
  vorn::Graphics::Blit(engine, source, grid);
  EXPECT_TRUE(grid.IsCreated());

  int calls = 0;
  vorn::ReadbackResult result;
  vorn::Graphics::RequestReadback(engine, grid, [&](const vorn::ReadbackResult& r) {
    ++calls;
    result = r;
    EXPECT_TRUE(engine.inFrame());
  });
  EXPECT_EQ(calls, 0);
  for (int frame = 0; frame < 5 && calls == 0; ++frame) Frame();
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(result.hasError());
  ASSERT_EQ(result.GetData().size(), 8u);
  const auto data = result.GetData();
  EXPECT_TRUE(testing::Near({data[0], data[1], data[2], data[3]}, {128, 128, 128, 128}, 2));
  EXPECT_TRUE(testing::Near({data[4], data[5], data[6], data[7]}, {255, 0, 0, 255}, 2));
}

TEST_F(TextureDeviceTest, ReadBackOfATextureWithoutContentOrDestroyedReportsAnError) {
  auto& empty = engine.CreateAsset<vorn::RenderTexture>(8, 8, 0, "never created");
  auto& doomed = engine.CreateAsset<vorn::Texture2D>(8, 8, "doomed");
  std::vector<bool> errors;
  auto record = [&](const vorn::ReadbackResult& r) { errors.push_back(r.hasError()); };
  vorn::Graphics::RequestReadback(engine, empty, record);
  vorn::Graphics::RequestReadback(engine, doomed, record);
  engine.DestroyImmediate(doomed);
  for (int frame = 0; frame < 5 && errors.size() < 2; ++frame) Frame();
  EXPECT_EQ(errors, (std::vector<bool>{true, true}));
}

// A recorder asks for the next read-back from the completion of the last one; that one, too,
// completes in a later frame, even when it fails at once (a texture without content).
TEST_F(TextureDeviceTest, AReadBackRequestedFromACompletionWaitsForALaterFrame) {
  auto& texture = engine.CreateAsset<vorn::Texture2D>(2, 2, "texture");
  auto& empty = engine.CreateAsset<vorn::RenderTexture>(8, 8, 0, "never created");
  std::vector<int> completedInFrame;
  vorn::Graphics::RequestReadback(engine, texture, [&](const vorn::ReadbackResult&) {
    completedInFrame.push_back(engine.time().frameCount());
    vorn::Graphics::RequestReadback(engine, empty, [&](const vorn::ReadbackResult& r) {
      EXPECT_TRUE(r.hasError());
      completedInFrame.push_back(engine.time().frameCount());
    });
  });
  for (int frame = 0; frame < 6 && completedInFrame.size() < 2; ++frame) Frame();
  ASSERT_EQ(completedInFrame.size(), 2u);
  EXPECT_GT(completedInFrame[1], completedInFrame[0]);
}

TEST_F(TextureDeviceTest, WaitAllCompletesEveryOutstandingReadBackAtOnce) {
  auto& texture = engine.CreateAsset<vorn::Texture2D>(2, 2, "texture");
  int calls = 0;
  for (int i = 0; i < 3; ++i)
    vorn::Graphics::RequestReadback(engine, texture, [&](const vorn::ReadbackResult& r) { calls += !r.hasError(); });
  vorn::Graphics::WaitAllReadbacks(engine);
  EXPECT_EQ(calls, 3);
  Frame();
  EXPECT_EQ(calls, 3) << "nothing completes twice";
}

}  // namespace
}  // namespace desktop::gl
