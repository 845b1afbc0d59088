// The key on pixels: the sample session video (a person before an unevenly lit blue screen,
// with a shadow, soft edges and grain, stored as YUV 4:2:0) played by the session video onto
// its screen and drawn by the OpenGL renderer in front of an orange backdrop, both eyes. The
// camera looks at the screen with a field of view that the screen fills exactly, so a point
// of the video is a known pixel of each eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../desktop/gl/gl_fixture.hpp"
#include "../support/temp_dir.hpp"
#include "android/clocks/device_clocks.hpp"
#include "chroma/chroma_placement.hpp"
#include "chroma/pico_chroma_video.hpp"
#include "chroma_session.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "desktop/host/desktop_host.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"

#if defined(__SANITIZE_THREAD__)
// FFmpeg's worker threads and Mesa's rasteriser hand data to each other through atomics
// ThreadSanitizer cannot see in the uninstrumented libraries; this program's own hand-offs stay
// checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\nrace:libavutil.so\nrace:libswscale.so\nrace:libswresample.so\nrace:swrast_dri.so\n";
}
#endif

namespace vantrel::pico::testing {
namespace {

using desktop::gl::testing::Rgba;

constexpr int kEyeWidth = 1280, kEyeHeight = 720;  // a pixel for each of the video's
constexpr float kEyeOffset = 0.032f;                // half the renderer's 64 mm
const Rgba kBackdrop{255, 200, 0, 255};             // no blue, so blue spill cannot hide in it

// Where the person stands in frame `frame` of the sample: centred, swaying 260 px either way
// once every 4 s at 30 frames a second (scripts/assets.d/40-session-video).
float PersonX(std::int64_t frame) { return 640 + 260 * std::sin(2 * 3.14159265f * static_cast<float>(frame) / 120); }

class ChromaKeyPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Derived("Session/session_blue_screen.mp4"))) << "run scripts/make-assets";
    desktop::gl::testing::SharedContext();
    renderer = std::make_unique<desktop::gl::GlRenderer>(engine, desktop::gl::RendererSettings{kEyeWidth, kEyeHeight, 2 * kEyeOffset});
    textureDevice = engine.services().Provide<vorn::TextureDevice>(*renderer);
    desktop::DesktopHostOptions options;
    options.sessionVideoUrl = SessionVideo();
    host = std::make_unique<desktop::DesktopHost>(engine, directory, *deviceClock, options);
    hostServices = desktop::ProvideHostServices(engine.services(), *host);

    vorn::Scene& scene = engine.NewScene("keying");
    vorn::Node& head = scene.CreateNode("Head");
    head.SetTag("MainCamera");
    head.SetPosition({0, 1.6f, 0});
    camera = &head.AddComponent<vorn::Camera>();
    camera->SetStereoEnabled(true);
    camera->SetClearFlags(vorn::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 0, 1});
    // The screen is 2.2 m x 1.2375 m at 8 m: this field of view holds it exactly.
    camera->SetFieldOfView(2 * std::atan(1.2375f / 2 / PicoChromaPlacement::FarDistance) * vorn::math::kRad2Deg);
    const vorn::Vector3 direction = PicoChromaPlacement::ElevatedForward(head.forward());
    head.SetRotation(vorn::math::LookRotation(direction));

    vorn::Material& orange = engine.CreateAsset<vorn::Material>(vorn::Shader::Find(engine, "Unlit/Color"), "backdrop");
    orange.SetColor({1, 200.0f / 255, 0, 1});
    vorn::Node& backdrop = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Backdrop");
    backdrop.SetPositionAndRotation(head.position() + direction * 30.0f, head.rotation());
    backdrop.SetLocalScale({40, 40, 1});
    backdrop.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(&orange);

    movie = &scene.CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
    movie->playOnAwake = false;
    chroma = &scene.CreateNode("PicoTraining").AddComponent<PicoChromaVideo>();
    chroma->Initialize(&head, movie, nullptr, nullptr);
    movie->frameReady.Raise(*movie, 0);  // the main movie has shown its first picture
  }
  void TearDown() override {
    engine.NewScene("closed");
    textureDevice = {};
    renderer.reset();
  }

  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The pixel of eye `eye` showing video point (x, y) of the 1280 x 720 picture: the left eye
  // sits left of the head, so it sees the screen a little to the right.
  Rgba At(int eye, float x, float y) const {
    const float shift = kEyeOffset / 2.2f * kEyeWidth * (eye == 0 ? 1 : -1);
    const int px = std::clamp(static_cast<int>(x / 1280 * kEyeWidth + shift), 0, kEyeWidth - 1);
    const int py = std::clamp(static_cast<int>(y / 720 * kEyeHeight), 0, kEyeHeight - 1);
    return desktop::gl::testing::PixelAt(pixels, 2 * kEyeWidth, eye * kEyeWidth + px, py);
  }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  TempDir data;
  desktop::DataDirectory directory{data.path()};
  std::unique_ptr<android::DeviceClock> deviceClock = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  std::unique_ptr<desktop::gl::GlRenderer> renderer;
  vorn::ServiceRegistration textureDevice;
  std::unique_ptr<desktop::DesktopHost> host;
  desktop::DesktopHostServices hostServices;
  vorn::Camera* camera = nullptr;
  vorn::VideoPlayer* movie = nullptr;
  PicoChromaVideo* chroma = nullptr;
  std::vector<std::uint8_t> pixels;
};

TEST_F(ChromaKeyPixels, TheBlueScreenShowsWhatIsBehindAndThePersonStaysOpaqueInBothEyes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  vorn::Node* screen = nullptr;
  while (!(screen = engine.scene().Find(PicoChromaVideo::ScreenName)) && std::chrono::steady_clock::now() < deadline)
    Frame();
  ASSERT_NE(screen, nullptr) << "the session video never showed";
  Frame();
  renderer->frame().ReadTopDown(pixels);
  const auto* player = chroma->node().FindChild(PicoChromaVideo::DecoderName)->GetComponent<vorn::VideoPlayer>();
  const float person = PersonX(player->frame());

  struct Point {
    const char* name;
    float x, y;
  };
  // The screen as lit: its dark corners, the hot spot, the greener floor, the person's shadow.
  std::vector<Point> screenPoints{{"top left corner", 60, 50},      {"top right corner", 1220, 50},
                                  {"bottom left corner", 60, 690},  {"bottom right corner", 1220, 690},
                                  {"above the head", 640, 60},      {"shadow right of the shirt", person + 168, 600}};
  if (std::abs(person - 520) > 300) screenPoints.push_back({"hot spot", 520, 300});
  for (int eye : {0, 1})
    for (const Point& p : screenPoints)
      EXPECT_TRUE(desktop::gl::testing::Near(At(eye, p.x, p.y), kBackdrop, 24)) << p.name << ", eye " << eye;

  struct Figure {
    const char* name;
    float x, y;
    Rgba colour;
  };
  for (int eye : {0, 1})
    for (const Figure& f : {Figure{"face", person, 235, {226, 172, 142, 255}}, Figure{"shirt", person, 560, {150, 38, 44, 255}},
                            Figure{"hair", person, 168, {38, 27, 22, 255}}})
      EXPECT_TRUE(desktop::gl::testing::Near(At(eye, f.x, f.y), f.colour, 30)) << f.name << ", eye " << eye;

  // No blue fringe anywhere: every pixel is the backdrop, the person with the spill taken out,
  // or a blend of the two, none of which has more blue than red or green.
  int fringe = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    fringe += pixels[i + 2] > std::max(pixels[i], pixels[i + 1]) + 10;
  EXPECT_EQ(fringe, 0) << "pixels bluer than their red and green";

  // The edge is soft: across the shirt's edges there are pixels between the backdrop and the shirt.
  const int row = static_cast<int>(560.0f / 720 * kEyeHeight);
  bool between = false;
  for (int x = 0; x < kEyeWidth; ++x) {
    const Rgba p = desktop::gl::testing::PixelAt(pixels, 2 * kEyeWidth, x, row);
    // Green halfway from the shirt's 38 to the backdrop's 200, red above the shaded shirt's 120
    // (where the edge falls within its pixels depends on how the chroma is interpolated).
    between |= p[1] > 70 && p[1] < 160 && p[0] > 130;
  }
  EXPECT_TRUE(between) << "a hard edge";
}

}  // namespace
}  // namespace vantrel::pico::testing
