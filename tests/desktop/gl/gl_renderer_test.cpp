#include "desktop/gl/gl_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/texture_2d.hpp"
#include "vorn/text/text_mesh.hpp"

#if defined(__SANITIZE_THREAD__)
// Mesa's software rasteriser and FFmpeg (the movie tests) run their own uninstrumented worker
// threads; ThreadSanitizer cannot see their synchronisation. (One definition serves the whole
// test program.)
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\nrace:libavcodec.so\nrace:libavutil.so\nrace:libswscale.so\nrace:libswresample.so\n";
}
#endif

namespace desktop::gl {
namespace {

using testing::Near;
using testing::Rgba;

class GlRendererTest : public testing::SceneFixture {
 protected:
  vorn::Material& Unlit(const vorn::Color& color) { return NewMaterial(Shader("Unlit/Color"), color); }
};

// The picture is upright and not mirrored: +x is right, +y is up.
TEST_F(GlRendererTest, QuadInFrontIsDrawnWhereItIsAndTheBackgroundElsewhere) {
  camera->SetBackgroundColor({0, 0, 1, 1});
  Quad({0, 0, 2}, 0.5f, Unlit({1, 0, 0, 1}));
  Quad({-0.8f, 0.8f, 2}, 0.2f, Unlit({0, 1, 0, 1}));  // up and to the left
  Frame();
  for (int eye : {0, 1}) {
    EXPECT_TRUE(Near(Centre(eye), {255, 0, 0, 255})) << "eye " << eye;
    EXPECT_TRUE(Near(Pixel(eye, 2, 2), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(eye, 61, 61), {0, 0, 255, 255}));
  }
  // The green quad: 0.8 / (2 tan 30) of the half-width left of and above the centre.
  const int offset = static_cast<int>(std::lround(32 * 0.8 / (2 * std::tan(0.5236))));
  EXPECT_TRUE(Near(Pixel(0, 32 - offset, 32 - offset), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(Pixel(0, 32 + offset, 32 + offset), {0, 0, 255, 255}));
}

TEST_F(GlRendererTest, WithoutAMainCameraTheFirstEnabledOneDrawsAndWithoutAnyTheFrameIsBlack) {
  camera->node().SetTag("Untagged");
  camera->SetBackgroundColor({0, 0, 1, 1});
  Quad({0, 0, 2}, 0.5f, Unlit({1, 0, 0, 1}));
  Frame();
  EXPECT_TRUE(Near(Centre(), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(Pixel(0, 2, 2), {0, 0, 255, 255}));
  camera->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Near(Centre(), {0, 0, 0, 255}));
}

TEST_F(GlRendererTest, EachEyeLooksFromItsOwnSideOfAStereoCamera) {
  camera->SetStereoEnabled(true);
  vorn::Node& bar = Quad({0, 0, 0.5f}, 1, Unlit({1, 1, 1, 1}));
  bar.SetLocalScale({0.01f, 1, 1});
  Frame();
  // The left eye sits 32 mm to the left, so a bar straight ahead of the camera appears right
  // of its centre; the right eye sees it on the left.
  auto column = [&](int eye) {
    for (int x = 0; x < kEye; ++x)
      if (Pixel(eye, x, 32)[0] > 128) return x;
    return -1;
  };
  EXPECT_GT(column(0), 32);
  EXPECT_LT(column(1), 31);
  EXPECT_GE(column(1), 0);
}

struct LineCase {
  const char* name;
  bool overlay;
  Rgba centre;
};

class OverlayLineTest : public GlRendererTest, public ::testing::WithParamInterface<LineCase> {};

// A trace behind an opaque plate: an overlay material (queue 5000, depth test always, no depth
// writes, alpha blend) keeps it visible; an ordinary one leaves it hidden.
TEST_P(OverlayLineTest, LineBehindAnOpaqueQuad) {
  Quad({0, 0, 2}, 1, Unlit({1, 1, 1, 1}));
  vorn::Node& node = scene.CreateNode("Trace");
  auto& line = node.AddComponent<vorn::LineRenderer>();
  line.SetPositions(std::vector<vorn::Vector3>{{-1, 0, 3}, {1, 0, 3}});
  line.SetStartWidth(0.1f);
  line.SetEndWidth(0.1f);
  line.SetSortingOrder(5000);
  vorn::Material& material = NewMaterial(Shader("Hidden/Internal-Colored"), {1, 0, 0, 1});
  if (GetParam().overlay) {
    material.SetRenderQueue(5000);
    material.SetInt("_SrcBlend", 5);
    material.SetInt("_DstBlend", 10);
    material.SetInt("_Cull", 0);
    material.SetInt("_ZWrite", 0);
    material.SetInt("_ZTest", 8);
  }
  line.SetSharedMaterial(&material);
  Frame();
  EXPECT_TRUE(Near(Centre(), GetParam().centre));
  EXPECT_TRUE(Near(Pixel(0, 32, 20), {255, 255, 255, 255})) << "the plate around the line";
}

INSTANTIATE_TEST_SUITE_P(Lines, OverlayLineTest,
                         ::testing::Values(LineCase{"Overlay", true, {255, 0, 0, 255}},
                                           LineCase{"Ordinary", false, {255, 255, 255, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlRendererTest, TransparentSphereBlendsOverWhatIsBehind) {
  Quad({0, 0, 4}, 8, Unlit({1, 1, 1, 1}));
  vorn::Node& sphere = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "Breathing");
  sphere.SetPosition({0, 0, 2});
  sphere.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(
      &NewMaterial(Shader("Vantrel/Breathing"), {0.2f, 0.8f, 1, 0.3f}));
  Frame();
  // 30 % of the sphere's colour over 70 % of the white behind it.
  EXPECT_TRUE(Near(Centre(), {194, 240, 255, 255}));
  EXPECT_TRUE(Near(Pixel(0, 2, 2), {255, 255, 255, 255}));
}

TEST_F(GlRendererTest, TextIsDrawnInsideItsMeshBounds) {
  vorn::Node& node = scene.CreateNode("Label");
  node.SetPosition({0, 0, 2});
  auto& text = node.AddComponent<vorn::TextMesh>();
  text.SetText("HI");
  text.SetFontSize(48);
  text.SetCharacterSize(0.2f);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  Frame();
  const vorn::Bounds bounds = text.mesh().bounds();
  ASSERT_GT(bounds.size().x, 0);
  // The box's corners on screen: camera at the origin, so x / z over tan 30 of the half-width.
  const float scale = 32.0f / std::tan(0.5235988f);
  auto toPixel = [&](float world, float z) { return 32.0f + world / z * scale; };
  const vorn::Vector3 min = node.TransformPoint(bounds.min()), max = node.TransformPoint(bounds.max());
  const float left = toPixel(min.x, 2), right = toPixel(max.x, 2);
  const float top = 64 - toPixel(max.y, 2), bottom = 64 - toPixel(min.y, 2);
  int lit = 0;
  for (int y = 0; y < kEye; ++y)
    for (int x = 0; x < kEye; ++x) {
      if (Pixel(0, x, y)[0] < 96) continue;
      ++lit;
      EXPECT_TRUE(x + 1 >= left && x <= right + 1 && y + 1 >= top && y <= bottom + 1)
          << "lit pixel (" << x << ", " << y << ") outside [" << left << ", " << right << "] x [" << top << ", "
          << bottom << "]";
    }
  // "HI" is mostly ink: a good part of its box is lit.
  EXPECT_GT(lit, static_cast<int>(0.3f * (right - left) * (bottom - top)));
}

// As in the engine the scenes were written for, text ignores depth: a timer's text stays
// readable on a plate that ends up a little in front of it.
TEST_F(GlRendererTest, TextShowsOverAnOpaquePlateInFrontOfIt) {
  vorn::Node& node = scene.CreateNode("Timer");
  node.SetPosition({0, 0, 2});
  auto& text = node.AddComponent<vorn::TextMesh>();
  text.SetText("88");
  text.SetCharacterSize(1);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  text.SetColor({1, 0.92f, 0.22f, 1});
  Quad({0, 0, 1.9f}, 1, Unlit({0.02f, 0.02f, 0.025f, 1}));
  Frame();
  int yellow = 0;
  for (int y = 0; y < kEye; ++y)
    for (int x = 0; x < kEye; ++x) yellow += Pixel(0, x, y)[0] > 200 && Pixel(0, x, y)[2] < 120;
  EXPECT_GT(yellow, 40);
}

struct SamplesCase {
  const char* name;
  int samples;
  bool unbroken;
};

class ThinLineTest : public GlRendererTest, public ::testing::WithParamInterface<SamplesCase> {};

// A trace thinner than a pixel, as the world's are a few metres away. Multisampled, every
// column it crosses shows some of it in the picture read back (so the samples were resolved
// into it); with one sample a pixel the columns whose centres it misses drop out: dashes.
TEST_P(ThinLineTest, StaysUnbrokenWhenMultisampled) {
  renderer.reset();
  renderer = std::make_unique<GlRenderer>(engine, RendererSettings{kEye, kEye, 0.064f, GetParam().samples});
  textureDevice = engine.services().Provide<vorn::TextureDevice>(*renderer);
  EXPECT_EQ(renderer->frame().samples(), GetParam().samples);
  auto& line = scene.CreateNode("Trace").AddComponent<vorn::LineRenderer>();
  // 0.025 wide at 2 m: about 0.7 of a pixel.
  line.SetPositions(std::vector<vorn::Vector3>{{-0.8f, -0.3f, 2}, {0.8f, 0.3f, 2}});
  line.SetStartWidth(0.025f);
  line.SetEndWidth(0.025f);
  line.SetSharedMaterial(&Unlit({1, 0, 0, 1}));
  Frame();
  int gaps = 0;
  for (int x = 14; x < 50; ++x) {  // the columns between the line's ends
    int reddest = 0;
    for (int y = 0; y < kEye; ++y) reddest = std::max(reddest, Pixel(0, x, y)[0]);
    gaps += reddest < 40;
  }
  EXPECT_EQ(gaps == 0, GetParam().unbroken) << gaps << " empty columns";
}

INSTANTIATE_TEST_SUITE_P(Samples, ThinLineTest,
                         ::testing::Values(SamplesCase{"One", 1, false}, SamplesCase{"Four", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window showing one eye draws only that one; a headless run between pictures draws none.
// What is not drawn keeps its last picture.
TEST_F(GlRendererTest, DrawsOnlyTheEyesWanted) {
  int eyes = 2;
  renderer->SetEyesWanted([&] { return eyes; });
  vorn::Material& material = Unlit({1, 0, 0, 1});
  Quad({0, 0, 2}, 3, material);
  Frame();
  material.SetColor({0, 1, 0, 1});
  eyes = 1;
  Frame();
  EXPECT_TRUE(Near(Centre(0), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(Centre(1), {255, 0, 0, 255}));
  material.SetColor({0, 0, 1, 1});
  eyes = 0;
  Frame();
  EXPECT_TRUE(Near(Centre(0), {0, 255, 0, 255}));
  eyes = 2;
  Frame();
  EXPECT_TRUE(Near(Centre(0), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(Centre(1), {0, 0, 255, 255}));
}

TEST_F(GlRendererTest, MissingShaderSourceDrawsMagentaAndSaysSoOnce) {
  vorn::Shader& custom = vorn::Shaders::Of(engine).Register("Custom/NoSuchShader", {});
  Quad({0, 0, 2}, 1, NewMaterial(custom, {1, 1, 1, 1}));
  Frame();
  Frame();
  EXPECT_TRUE(Near(Centre(), {255, 0, 255, 255}));
  int reports = 0;
  for (const auto& message : console.Messages(vorn::LogLevel::Warning))
    reports += message.find("Custom/NoSuchShader") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace desktop::gl
