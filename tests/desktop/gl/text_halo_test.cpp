// Text drawn by the GPU: the dark halo that keeps light text readable over bright pictures,
// and small text whose thin strokes must not drop out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene_fixture.hpp"
#include "vorn/text/text_mesh.hpp"

namespace desktop::gl {
namespace {

using testing::Rgba;

class TextHaloTest : public testing::SceneFixture {
 protected:
  // A text 2 m ahead, centred, whose em is `emPixels` pixels of the 64-pixel picture.
  vorn::TextMesh& Text(const std::string& text, const vorn::Color& color, float emPixels) {
    vorn::Node& node = scene.CreateNode("Text");
    node.SetPosition({0, 0, 2});
    auto& mesh = node.AddComponent<vorn::TextMesh>();
    mesh.SetText(text);
    mesh.SetFontSize(48);
    // Pixels per metre at 2 m: 32 over (2 tan 30).
    mesh.SetCharacterSize(emPixels / (32.0f / (2 * 0.57735f)) / (48 * vorn::TextMesh::kUnitsPerFontPixel));
    mesh.SetAnchor(vorn::TextAnchor::MiddleCenter);
    mesh.SetColor(color);
    return mesh;
  }
  void WhiteWall() { Quad({0, 0, 3}, 10, NewMaterial(Shader("Unlit/Color"), {1, 1, 1, 1})); }

  struct Census {
    int dark = 0;      // every channel below 40
    int textColour = 0;
    int other = 0;
  };
  Census Count(const Rgba& text, int eye = 0) const {
    Census census;
    for (int y = 0; y < kEye; ++y)
      for (int x = 0; x < kEye; ++x) {
        const Rgba p = Pixel(eye, x, y);
        if (testing::Near(p, text, 2))
          ++census.textColour;
        else if (p[0] < 40 && p[1] < 40 && p[2] < 40)
          ++census.dark;
        else
          ++census.other;
      }
    return census;
  }
};

// Over a white wall, light text stands in a dark outline: dark pixels where there was only
// white and text before, and the glyphs' cores keep their own colour.
TEST_F(TextHaloTest, LightTextOverWhiteStandsInADarkHalo) {
  WhiteWall();
  Text("HI", {1, 0.72f, 0.1f, 1}, 40);
  Frame();
  const Census census = Count({255, 184, 26, 255});
  EXPECT_GT(census.textColour, 30);
  // The halo runs around every stroke: at least as many dark pixels as the strokes' outline.
  EXPECT_GT(census.dark, census.textColour / 2) << census.other << " other pixels";
}

// Over black the halo cannot be seen: the picture holds black, the text's own colour and the
// blend of the two along the glyphs' edges, nothing darker or differently tinted.
TEST_F(TextHaloTest, OverBlackTheTextLooksAsWithoutAHalo) {
  Text("HI", {1, 0.72f, 0.1f, 1}, 40);
  Frame();
  int core = 0;
  for (int y = 0; y < kEye; ++y)
    for (int x = 0; x < kEye; ++x) {
      const Rgba p = Pixel(0, x, y);
      core += testing::Near(p, {255, 184, 26, 255}, 2);
      // An edge pixel is the colour scaled by its coverage: its channels keep their ratios.
      const float share = static_cast<float>(p[0]) / 255;
      EXPECT_NEAR(p[1], share * 184, 3) << x << ", " << y;
      EXPECT_NEAR(p[2], share * 26, 3) << x << ", " << y;
    }
  EXPECT_GT(core, 30);
}

// A dark text gets no dark outline: on white nothing is darker than the text itself.
TEST_F(TextHaloTest, TextNoLighterThanTheHaloGetsNone) {
  WhiteWall();
  Text("HI", {0.1f, 0.1f, 0.1f, 1}, 40);
  Frame();
  int darkest = 255, textPixels = 0;
  for (int y = 0; y < kEye; ++y)
    for (int x = 0; x < kEye; ++x) {
      darkest = std::min(darkest, Pixel(0, x, y)[0]);
      textPixels += Pixel(0, x, y)[0] < 40;
    }
  EXPECT_GT(textPixels, 30);
  EXPECT_GE(darkest, 24);
}

// Letters thinner than a pixel, as the smallest instrument texts are on a headset: each "l" of a
// row puts about as much light into the picture as the others, in both eyes, although each eye
// sees the row at its own sub-pixel offset. (A letter between two pixel centres is spread over
// both; where it dropped out instead, the two eyes lost different letters.)
TEST_F(TextHaloTest, SubPixelStrokesShowEvenlyInBothEyes) {
  camera->SetStereoEnabled(true);
  vorn::TextMesh& text = Text("l l l l l l l l", {1, 1, 1, 1}, 7);  // strokes about 0.6 pixel wide
  Frame();
  const auto vertices = text.mesh().vertices();
  ASSERT_EQ(vertices.size(), 8u * 4);
  const float pixelsPerMetre = 32.0f / (2 * 0.57735f);  // at 2 m
  for (int eye = 0; eye < 2; ++eye) {
    const float eyeX = eye == 0 ? -0.032f : 0.032f;
    std::vector<float> centres;  // of the letters, in pixels
    for (size_t l = 0; l < 8; ++l)
      centres.push_back(32 + (0.5f * (vertices[4 * l].x + vertices[4 * l + 2].x) - eyeX) * pixelsPerMetre);
    std::vector<int> light(8, 0);  // each column counts for the letter nearest to it
    for (int x = 0; x < kEye; ++x) {
      const auto nearest = std::min_element(centres.begin(), centres.end(), [x](float a, float b) {
        return std::abs(a - (static_cast<float>(x) + 0.5f)) < std::abs(b - (static_cast<float>(x) + 0.5f));
      });
      for (int y = 0; y < kEye; ++y) light[static_cast<size_t>(nearest - centres.begin())] += Pixel(eye, x, y)[0];
    }
    const auto [faintest, brightest] = std::minmax_element(light.begin(), light.end());
    EXPECT_GT(*faintest, *brightest * 9 / 10) << "eye " << eye << ": " << ::testing::PrintToString(light);
  }
}

}  // namespace
}  // namespace desktop::gl
