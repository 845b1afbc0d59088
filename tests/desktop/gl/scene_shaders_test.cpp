// The shaders the scenes assign: the panoramic sky, the cinema screen and the chroma key.
#include <gtest/gtest.h>

#include "scene_fixture.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/texture_2d.hpp"

namespace desktop::gl {
namespace {

using testing::Near;
using testing::Rgba;

constexpr vorn::Color kRed{1, 0, 0, 1}, kDarkRed{0.5f, 0, 0, 1}, kGreen{0, 1, 0, 1}, kDarkGreen{0, 0.5f, 0, 1};

// The shaders come from their resource files through the engine's registry, as in a scene.
class SceneShaderTest : public testing::SceneFixture {
 protected:
  // A picture split into quadrants: (x, y) from the top left, `columns` x `rows` pixels.
  vorn::Texture2D& Quadrants(vorn::Color topLeft, vorn::Color topRight, vorn::Color bottomLeft, vorn::Color bottomRight,
                             int columns = 8, int rows = 4) {
    auto& texture = engine.CreateAsset<vorn::Texture2D>(columns, rows, "picture");
    texture.SetFilterMode(vorn::FilterMode::Point);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x)
        texture.SetPixel(x, y, y < rows / 2 ? (x < columns / 2 ? topLeft : topRight) : (x < columns / 2 ? bottomLeft : bottomRight));
    texture.MarkPixelsChanged();
    return texture;
  }
  vorn::Material& Sky(vorn::Texture& picture, float imageType, float layout) {
    vorn::Material& sky = engine.CreateAsset<vorn::Material>(&Shader("Skybox/Panoramic"), "sky");
    sky.SetTexture("_MainTex", &picture);
    sky.SetFloat("_Rotation", 90);
    sky.SetFloat("_Mapping", 1);
    sky.SetFloat("_ImageType", imageType);
    sky.SetFloat("_MirrorOnBack", 0);
    sky.SetFloat("_Layout", layout);
    scene.skybox = &sky;
    camera->SetClearFlags(vorn::CameraClearFlags::Skybox);
    return sky;
  }
  void Look(float yaw, float pitch) { camera->node().SetEulerAngles({pitch, yaw, 0}); }
};

struct Direction {
  const char* name;
  float yaw, pitch;  // degrees: yaw to the right, pitch down
  Rgba expected;
};

class PanoramicDirectionTest : public SceneShaderTest, public ::testing::WithParamInterface<Direction> {};

// A 180 degree picture turned by the training's 90 degrees: its centre lies straight ahead, its
// left half to the left, its top half above the horizon; behind the person there is nothing.
TEST_P(PanoramicDirectionTest, ShowsThePictureColourOfThatDirection) {
  Sky(Quadrants(kRed, kGreen, kDarkRed, kDarkGreen), 1, 0);
  Look(GetParam().yaw, GetParam().pitch);
  Frame();
  EXPECT_TRUE(Near(Centre(0), GetParam().expected));
  EXPECT_TRUE(Near(Centre(1), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Sky180, PanoramicDirectionTest,
                         ::testing::Values(Direction{"UpperLeft", -45, -30, {255, 0, 0, 255}},
                                           Direction{"LowerLeft", -45, 30, {128, 0, 0, 255}},
                                           Direction{"UpperRight", 45, -30, {0, 255, 0, 255}},
                                           Direction{"LowerRight", 60, 20, {0, 128, 0, 255}},
                                           Direction{"Behind", 180, 0, {0, 0, 0, 255}},
                                           Direction{"BehindLeft", -120, -10, {0, 0, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
  const char* name;
  float layout;
  bool sky;  // else the cinema screen
};

class PackedStereoTest : public SceneShaderTest, public ::testing::WithParamInterface<LayoutCase> {};

// A packed stereo frame whose left eye picture is red and right eye picture green: side by
// side (1) the left half is the left eye's, top and bottom (2) the top half.
TEST_P(PackedStereoTest, EachEyeSeesItsOwnHalf) {
  const bool sideBySide = GetParam().layout == 1;
  vorn::Texture2D& frame = sideBySide ? Quadrants(kRed, kGreen, kRed, kGreen) : Quadrants(kRed, kRed, kGreen, kGreen);
  if (GetParam().sky) {
    Sky(frame, 0, GetParam().layout);
  } else {
    vorn::Material& screen = engine.CreateAsset<vorn::Material>(&Shader("Vantrel/Screen"), "screen");
    screen.SetMainTexture(&frame);
    screen.SetFloat("_Layout", GetParam().layout);
    Quad({0, 0, 2}, 3, screen);
  }
  for (float yaw : {0.0f, 100.0f}) {
    Look(yaw, GetParam().sky ? 40.0f : 0.0f);
    Frame();
    EXPECT_TRUE(Near(Centre(0), {255, 0, 0, 255})) << "left eye, yaw " << yaw;
    EXPECT_TRUE(Near(Centre(1), {0, 255, 0, 255})) << "right eye, yaw " << yaw;
    if (!GetParam().sky) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedStereoTest,
                         ::testing::Values(LayoutCase{"SkySideBySide", 1, true}, LayoutCase{"SkyTopBottom", 2, true},
                                           LayoutCase{"ScreenSideBySide", 1, false},
                                           LayoutCase{"ScreenTopBottom", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneShaderTest, MonoPictureIsTheSameForBothEyes) {
  Sky(Quadrants(kRed, kRed, kRed, kRed), 0, 0);
  Frame();
  EXPECT_TRUE(Near(Centre(0), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(Centre(1), {255, 0, 0, 255}));
}

// A white figure filmed against blue, keyed over a red wall: the blue is gone, the figure
// stays, in both eyes.
TEST_F(SceneShaderTest, ChromaKeyRemovesTheBlueAndKeepsTheShape) {
  auto& video = engine.CreateAsset<vorn::RenderTexture>(16, 16, 0, "chroma");
  ASSERT_TRUE(video.Create());
  auto pixels = video.mutablePixels();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool figure = x >= 4 && x < 12 && y >= 4 && y < 12;
      std::uint8_t* p = &pixels[static_cast<size_t>(y * 16 + x) * 4];
      p[0] = figure ? 240 : 10;
      p[1] = figure ? 230 : 30;
      p[2] = figure ? 220 : 235;
      p[3] = 255;
    }
  video.MarkPixelsChanged();
  Quad({0, 0, 4}, 8, NewMaterial(Shader("Unlit/Color"), {1, 0, 0, 1}));
  vorn::Material& keyed = engine.CreateAsset<vorn::Material>(&Shader("PicoChromaKey"), "keyed");
  keyed.SetMainTexture(&video);
  Quad({0, 0, 2}, 2, keyed);
  Frame();
  // The screen spans 2 m at 2 m: a figure half its width covers the middle 14 pixels or so.
  for (int eye : {0, 1}) {
    EXPECT_TRUE(Near(Centre(eye), {240, 230, 220, 255}, 6)) << "figure, eye " << eye;
    EXPECT_TRUE(Near(Pixel(eye, 32, 32 - 20), {255, 0, 0, 255}, 6)) << "blue above the figure, eye " << eye;
    EXPECT_TRUE(Near(Pixel(eye, 32 - 20, 32), {255, 0, 0, 255}, 6)) << "blue left of the figure, eye " << eye;
  }
}

}  // namespace
}  // namespace desktop::gl
