// The luminance grid: requested after every packet, arriving in a later frame, carried by the
// next packet; a failed read-back keeps the previous grid; without asynchronous read-back
// there is none.
#include <algorithm>

#include "recorder_fixture.hpp"
#include "vorn/render/cpu_texture_device.hpp"
#include "vorn/render/graphics.hpp"

namespace vantrel::telemetry_test {

namespace {

class Luminance : public RecorderTest {
 protected:
  void Open(RecorderOptions options = {}) {
    Build(std::move(options));
    picture = &engine.CreateAsset<vorn::Texture2D>(16, 16, "movie");
    FillGradient(*picture);
    movie->picture = picture;
  }
  vorn::Texture2D* picture = nullptr;
};

TEST_F(Luminance, EachPacketCarriesTheGridRequestedAfterThePreviousOne) {
  Open();
  Run(2.5);
  std::fill(picture->mutablePixels().begin(), picture->mutablePixels().end(), std::uint8_t{255});
  picture->MarkPixelsChanged();
  Run(2);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GE(packets.size(), 4u);
  EXPECT_FALSE(packets[0].Bool("luminanceValid"));
  EXPECT_EQ(packets[0].String("luma8x8"), "");
  EXPECT_EQ(packets[0].Int("lumaCapturedUs"), 0);
  EXPECT_EQ(packets[0].String("luminanceKind"), "source_texture_only_not_display_nits");
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(packets[i].Bool("luminanceValid"));
    EXPECT_EQ(Grid(packets[i]), GradientGrid());
    // Requested right after the packet before was sent, in the frame that opened this one.
    EXPECT_EQ(packets[i].Int("lumaCapturedUs"), packets[i].firstRecordUs);
  }
  EXPECT_EQ(Grid(packets[3]), std::vector<std::uint8_t>(64, 255)) << "the picture turned white after 2.5 s";
}

// The CPU device behind switches: read-back on or off, and read-backs that fail.
class SwitchableDevice final : public vorn::TextureDevice {
 public:
  explicit SwitchableDevice(vorn::Engine& engine) : engine_(engine), cpu_(engine) {}
  bool asyncReadback = true;
  bool failReadbacks = false;
  int requests = 0;

  int maxTextureSize() const override { return cpu_.maxTextureSize(); }
  bool supportsAsyncReadback() const override { return asyncReadback; }
  void Blit(const vorn::Texture& source, vorn::RenderTexture& target) override { cpu_.Blit(source, target); }
  void RequestReadback(const vorn::Texture& texture, vorn::ReadbackCallback done) override {
    ++requests;
    if (failReadbacks)
      engine_.Post([done = std::move(done)] { done(vorn::ReadbackResult::Failed()); });
    else
      cpu_.RequestReadback(texture, std::move(done));
  }
  void WaitAllReadbacks() override { cpu_.WaitAllReadbacks(); }

 private:
  vorn::Engine& engine_;
  vorn::CpuTextureDevice cpu_;
};

class LuminanceOnADevice : public Luminance {
 protected:
  ~LuminanceOnADevice() override { engine.NewScene("closed"); }
  SwitchableDevice device{engine};
  vorn::ServiceRegistration deviceService = engine.services().Provide<vorn::TextureDevice>(device);
};

TEST_F(LuminanceOnADevice, AFailedReadBackKeepsThePreviousGridButIsNotValid) {
  Open();
  Run(1.5);  // the grid requested after packet 1 arrives; packet 2 will carry it
  device.failReadbacks = true;
  Run(2);  // the one requested after packet 2 fails
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GE(packets.size(), 3u);
  ASSERT_TRUE(packets[1].Bool("luminanceValid"));
  EXPECT_FALSE(packets[2].Bool("luminanceValid"));
  EXPECT_EQ(packets[2].String("luma8x8"), packets[1].String("luma8x8"));
  EXPECT_EQ(packets[2].Int("lumaCapturedUs"), packets[1].Int("lumaCapturedUs"));
}

TEST_F(LuminanceOnADevice, WithoutAsynchronousReadBackThereIsNoGrid) {
  device.asyncReadback = false;
  Open();
  const size_t assets = engine.assetCount();
  Run(3.5);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GE(packets.size(), 3u);
  for (const auto& p : packets) {
    EXPECT_FALSE(p.Bool("luminanceValid"));
    EXPECT_EQ(p.String("luma8x8"), "");
  }
  EXPECT_EQ(device.requests, 0);
  EXPECT_EQ(engine.assetCount(), assets) << "no grid texture either";
}

TEST_F(LuminanceOnADevice, NoPictureYetNoRequest) {
  Build();
  Run(2.5);
  EXPECT_EQ(device.requests, 0);
  picture = &engine.CreateAsset<vorn::Texture2D>(16, 16, "movie");
  movie->picture = picture;
  Run(1);
  EXPECT_EQ(device.requests, 1);
}

}  // namespace
}  // namespace vantrel::telemetry_test
