// Movie pictures through the renderer as the decoder's YUV planes, converted on the GPU, against
// an exact conversion and the CPU path, on the colour tables of the set-up step
// (scripts/assets.d/50-colour-tables): 8 x 4 flat patches, one movie per colour matrix, range,
// plane layout and bit depth, each with its first picture converted by ffmpeg with exact rounding.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "scene_fixture.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/video/video_player.hpp"

namespace desktop::gl {
namespace {

constexpr int kWidth = 256, kHeight = 128, kColumns = 8, kRows = 4;

std::filesystem::path Table(const std::string& name) {
  return std::filesystem::path(VANTREL_SOURCE_DIR) / "build" / "assets" / "ColourTables" / name;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Steps `engine` on `clock` until `done`, within a real-time deadline (the decoder is a thread).
bool StepUntil(vorn::ManualClock& clock, vorn::Engine& engine, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    clock.Advance(1.0 / 75);
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Plays `movie` into a texture of its size until its first picture is shown.
vorn::RenderTexture* FirstPicture(vorn::ManualClock& clock, vorn::Engine& engine, const std::filesystem::path& movie) {
  vorn::VideoPlayer& player = engine.scene().CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
  player.playOnAwake = false;
  player.url = movie.string();
  player.audioOutputMode = vorn::VideoAudioOutputMode::None;
  auto& texture = engine.CreateAsset<vorn::RenderTexture>(kWidth, kHeight);
  texture.Create();
  player.targetTexture = &texture;
  std::string error;
  player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& message) { error = message; });
  player.Play();
  if (!StepUntil(clock, engine, [&] { return player.frame() >= 0 || !error.empty(); }) || !error.empty()) {
    ADD_FAILURE() << movie << ": " << (error.empty() ? "no picture" : error);
    return nullptr;
  }
  return &texture;
}

struct Patch {
  int column, row;
};
testing::Rgba At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) { return testing::PixelAt(rgba, width, x, y); }
testing::Rgba Reference(const std::vector<std::uint8_t>& rgb, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2], 255};
}

class MoviePlanesTest : public testing::SceneFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    testing::SceneFixture::SetUp();
    if (!std::filesystem::exists(Table(GetParam()))) GTEST_SKIP() << "colour tables missing: run scripts/make-assets";
  }

  // The texture as the device reads it back, and its 8 x 4 copy (one cell per patch, each the
  // mean of its patch), both through the GPU.
  void ReadThroughTheGpu(vorn::RenderTexture& texture, std::vector<std::uint8_t>& picture, std::vector<std::uint8_t>& grid) {
    auto& cells = engine.CreateAsset<vorn::RenderTexture>(kColumns, kRows, 0, "cells");
    vorn::Graphics::Blit(engine, texture, cells);
    int done = 0;
    vorn::Graphics::RequestReadback(engine, texture, [&](const vorn::ReadbackResult& r) {
      EXPECT_FALSE(r.hasError());
      picture.assign(r.GetData().begin(), r.GetData().end());
      ++done;
    });
    vorn::Graphics::RequestReadback(engine, cells, [&](const vorn::ReadbackResult& r) {
      EXPECT_FALSE(r.hasError());
      grid.assign(r.GetData().begin(), r.GetData().end());
      ++done;
    });
    ASSERT_TRUE(StepUntil(clock, engine, [&] { return done == 2; }));
  }
};

// Every patch comes out of the planes within one step of the exact conversion, and its mean in
// the averaging copy (the telemetry's luminance grid) within the mipmaps' rounding. The CPU path
// (libswscale's fast converter, which rounds down by a step or two) stays within three steps.
TEST_P(MoviePlanesTest, ThePlanesGiveTheColoursOfAnExactConversion) {
  const std::vector<std::uint8_t> reference = ReadFile(Table(std::string(GetParam()).substr(0, std::string(GetParam()).find('.')) + ".rgb"));
  ASSERT_EQ(reference.size(), static_cast<size_t>(kWidth) * kHeight * 3);

  vorn::RenderTexture* texture = FirstPicture(clock, engine, Table(GetParam()));
  ASSERT_NE(texture, nullptr);
  // Pictures in planes never touch the texture's CPU pixels: nothing was converted on the CPU.
  EXPECT_TRUE(std::all_of(texture->pixels().begin(), texture->pixels().end(), [](std::uint8_t v) { return v == 0; }));
  std::vector<std::uint8_t> picture, grid;
  ReadThroughTheGpu(*texture, picture, grid);
  ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth) * kHeight * 4);
  ASSERT_EQ(grid.size(), static_cast<size_t>(kColumns) * kRows * 4);

  vorn::ManualClock cpuClock;
  vorn::Engine cpuEngine(&cpuClock);  // no renderer: the CPU device, and RGBA pictures
  cpuEngine.NewScene("cpu");
  vorn::RenderTexture* converted = FirstPicture(cpuClock, cpuEngine, Table(GetParam()));
  ASSERT_NE(converted, nullptr);
  const std::vector<std::uint8_t> cpu(converted->pixels().begin(), converted->pixels().end());

  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int x = column * 32 + 16, y = row * 32 + 16;
      const testing::Rgba exact = Reference(reference, x, y);
      EXPECT_TRUE(testing::Near(At(picture, kWidth, x, y), exact, 1)) << "patch " << column << "," << row;
      // Each mipmap level of an 8-bit plane is rounded to 8 bits again, as an RGBA one is.
      EXPECT_TRUE(testing::Near(At(grid, kColumns, column, row), exact, 3)) << "cell " << column << "," << row;
      EXPECT_TRUE(testing::Near(At(cpu, kWidth, x, y), At(picture, kWidth, x, y), 3)) << "CPU path, patch " << column << "," << row;
    }
}

INSTANTIATE_TEST_SUITE_P(ColourTables, MoviePlanesTest,
                         ::testing::Values("bt601.mp4", "bt709.mp4", "full_range.mp4", "nv12.nut", "bt709_10bit.mp4"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

struct LayoutCase {
  const char* name;
  int planeCount;
  int bytesPerSample;
  bool uploadThread;  // else copied on the main thread
};

class MovieShaderPlanesTest : public testing::SceneFixture, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void SetUp() override {
    testing::SceneFixture::SetUp();
    if (GetParam().uploadThread) renderer->SetUploadContext(testing::SharedContext().CreateShared());
    planes.width = 16;
    planes.height = 8;
    planes.planeCount = GetParam().planeCount;
    planes.bytesPerSample = GetParam().bytesPerSample;
    planes.toRgb = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  }

  // Shows a picture of one colour whose Y, Cb and Cr are `y`, `cb` and `cr`.
  void Show(vorn::RenderTexture& texture, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    std::shared_ptr<vorn::PlaneBuffer> buffer = renderer->LendPlaneBuffer(planes.bytes());
    ASSERT_NE(buffer, nullptr);
    std::uint8_t* out = buffer->BeginWrite();
    ASSERT_NE(out, nullptr);
    // Samples of 8 or 16 bits (a word of 257 x v reads as v / 255), little-endian.
    auto put = [&](size_t at, std::uint8_t value) {
      if (planes.bytesPerSample == 1) {
        out[at] = value;
      } else {
        out[2 * at] = out[2 * at + 1] = value;
      }
    };
    const size_t luma = static_cast<size_t>(planes.width * planes.height);
    const size_t chroma = static_cast<size_t>(planes.chromaWidth() * planes.chromaHeight());
    for (size_t i = 0; i < luma; ++i) put(i, y);
    for (size_t i = 0; i < chroma; ++i) {
      if (planes.planeCount == 2) {
        put(luma + 2 * i, cb);
        put(luma + 2 * i + 1, cr);
      } else {
        put(luma + i, cb);
        put(luma + chroma + i, cr);
      }
    }
    buffer->EndWrite();
    std::shared_ptr<vorn::PlaneBuffer> shown = buffer;
    ASSERT_TRUE(renderer->ShowPlanes(texture, planes, shown));
    EXPECT_NE(shown, nullptr) << "a buffer lent in place of the shown one";
    renderer->ReturnPlaneBuffer(shown);
  }
  // Frames until the centre of the left eye is `expected` (at once without an upload thread).
  bool Shows(const testing::Rgba& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Frame();
      if (testing::Near(Centre(0), expected, 1)) return true;
    } while (GetParam().uploadThread && std::chrono::steady_clock::now() < deadline);
    return false;
  }

  vorn::PicturePlanes planes;
};

// Pictures shown as planes of each layout, with a conversion that routes Y, Cb and Cr straight
// to red, green and blue: every shader that draws movies shows them, so each plane reaches its
// channel through the material's picture sampler. Two pictures shown back to back end with the
// second one on screen, whether the copies run on an upload thread or not.
TEST_P(MovieShaderPlanesTest, EveryMovieShaderDrawsThePlanes) {
  auto& texture = engine.CreateAsset<vorn::RenderTexture>(planes.width, planes.height, 0, "movie");
  ASSERT_TRUE(texture.Create());
  for (const char* shader : {"Vantrel/Screen", "PicoChromaKey", "Skybox/Panoramic"}) {
    vorn::Material& material = engine.CreateAsset<vorn::Material>(&Shader(shader), shader);
    material.SetMainTexture(&texture);
    vorn::Node* quad = nullptr;
    if (std::string_view(shader).starts_with("Skybox")) {
      scene.skybox = &material;
      camera->SetClearFlags(vorn::CameraClearFlags::Skybox);
    } else {
      quad = &Quad({0, 0, 2}, 3, material);
    }
    Show(texture, 200, 100, 50);
    EXPECT_TRUE(Shows({200, 100, 50, 255})) << shader;
    Show(texture, 10, 20, 30);
    Show(texture, 40, 150, 90);
    EXPECT_TRUE(Shows({40, 150, 90, 255})) << shader;
    if (quad) engine.DestroyImmediate(*quad);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MovieShaderPlanesTest,
                         ::testing::Values(LayoutCase{"ThreePlanes", 3, 1, false}, LayoutCase{"Nv12", 2, 1, false},
                                           LayoutCase{"ThreePlanes16Bit", 3, 2, false},
                                           LayoutCase{"ThreePlanesOnAnUploadThread", 3, 1, true},
                                           LayoutCase{"Nv12OnAnUploadThread", 2, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop::gl
