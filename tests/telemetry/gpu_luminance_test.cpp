// The luminance grid through the headless renderer's GPU: the scaled copy and the read-back
// through pixel-buffer objects take the same path as on a device GPU, and the grid arrives on
// the main thread in a later frame.
#include "../desktop/gl/gl_fixture.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "recorder_fixture.hpp"
#include "vorn/render/graphics.hpp"

namespace vantrel::telemetry_test {
namespace {

class GpuLuminance : public RecorderTest {
 protected:
  void SetUp() override {
    desktop::gl::testing::SharedContext();
    renderer = std::make_unique<desktop::gl::GlRenderer>(engine, desktop::gl::RendererSettings{16, 16, 0.064f});
    textureDevice = engine.services().Provide<vorn::TextureDevice>(*renderer);
  }
  ~GpuLuminance() override {
    engine.NewScene("closed");
    textureDevice = {};
    renderer.reset();
  }
  std::unique_ptr<desktop::gl::GlRenderer> renderer;
  vorn::ServiceRegistration textureDevice;
};

TEST_F(GpuLuminance, TheGridIsMeasuredOnTheGpuAndFollowsThePicture) {
  Build();
  ASSERT_EQ(&vorn::Graphics::Device(engine), renderer.get());
  auto& picture = engine.CreateAsset<vorn::Texture2D>(16, 16, "movie");
  FillGradient(picture);
  movie->picture = &picture;
  Run(2.5);
  std::fill(picture.mutablePixels().begin(), picture.mutablePixels().end(), std::uint8_t{40});
  picture.MarkPixelsChanged();
  Run(2);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GE(packets.size(), 4u);
  EXPECT_FALSE(packets[0].Bool("luminanceValid"));
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(packets[i].Bool("luminanceValid"));
    EXPECT_EQ(Grid(packets[i]), GradientGrid()) << "row by row from the top, each a mean of its cell";
  }
  std::vector<std::uint8_t> grey(64, 40);
  EXPECT_EQ(Grid(packets[3]), grey);
}

}  // namespace
}  // namespace vantrel::telemetry_test
