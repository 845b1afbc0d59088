// The movie player's notifications: a prepared movie is projected on a cinema screen or a
// panoramic sky and started; the first decoded frame starts the breathing clock and is
// reported to the host; a failure shows on the status line and is reported too.
#include <algorithm>

#include <fmt/format.h>

#include "host/host_activity.hpp"
#include "interaction/horizontal_forward.hpp"
#include "movie/movie_format.hpp"
#include "training/pico_breathing_voice.hpp"
#include "training/pico_panoramic_training.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/renderable.hpp"

namespace vantrel::pico {

namespace {

constexpr int kTextureLimit = 4096;
constexpr float kScreenDistance = 4.5f;
constexpr float kScreenHeight = 3.5f;
constexpr float kScreenMaximumWidth = 6;

// The shaders' "_Layout": one picture, side by side, top and bottom.
float LayoutCode(std::string_view format) {
  if (format.ends_with("_sbs")) return 1;
  if (format.ends_with("_tb")) return 2;
  return 0;
}

}  // namespace

void PicoPanoramicTraining::Prepared(vorn::VideoPlayer& player) {
  if (leaving) return;
  const int width = player.width();
  const int height = player.height();
  engine().console().Log(fmt::format("[PicoMovie] Prepared {}x{} duration={}", width, height, player.length()));
  if (const std::string_view refusal = PicoMovieFormat::Refusal(width, height); !refusal.empty()) {
    MovieFailed(Label("No readable video track", "אין ערוץ וידאו שניתן לקרוא"), refusal);
    return;
  }
  const std::string format = PicoMovieFormat::Resolve(movieUrl, width, height, requestedProjection);
  const auto [textureWidth, textureHeight] =
      PicoMovieFormat::TextureSize(width, height, std::min(kTextureLimit, vorn::Graphics::maxTextureSize(engine())));

  if (texture) {
    texture->Release();
    engine().Destroy(*texture);
  }
  auto& target = engine().CreateAsset<vorn::RenderTexture>(textureWidth, textureHeight, 0, "PanoramicMovie");
  target.Create();
  texture = &target;
  player.targetTexture = &target;

  const float layout = LayoutCode(format);
  if (format.starts_with("flat"))
    ShowCinemaScreen(width, height, format, layout);
  else
    ShowPanoramicSky(format, layout);

  engine().console().Log(
      fmt::format("[PicoMovie] Projection={} texture={}x{}", format, target.width(), target.height()));
  status->SetText(Label("Heart signal · Focus · Relaxation", "אות הלב · מיקוד · רגיעה"));
  player.Play();
  engine().console().Log("[PicoMovie] Playback started");
}

void PicoPanoramicTraining::ShowCinemaScreen(int width, int height, const std::string& format, float layout) {
  // The cameras clear to the sky; without one they show no panorama behind the screen.
  scene().skybox = nullptr;
  vorn::Node& screen = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Quad, "MovieCinemaScreen");
  if (auto* collider = screen.GetComponent<vorn::Collider>()) engine().DestroyImmediate(*collider);

  const vorn::Vector3 direction = PicoChromaPlacement::HorizontalForward(head->forward());
  screen.SetPositionAndRotation(head->position() + direction * kScreenDistance, vorn::math::LookRotation(direction));

  // 3.5 m high, unless that would make it wider than 6 m.
  const float aspect = PicoMovieFormat::EyeAspect(width, height, format);
  const float screenHeight = std::min(kScreenHeight, kScreenMaximumWidth / aspect);
  screen.SetLocalScale({aspect * screenHeight, screenHeight, 1});

  if (screenMaterial) engine().Destroy(*screenMaterial);
  auto& material = engine().CreateAsset<vorn::Material>(ScreenShader.get(), "MovieCinemaScreen");
  material.SetMainTexture(texture.get());
  material.SetFloat("_Layout", layout);
  screenMaterial = &material;
  screen.GetComponent<vorn::Renderable>()->SetSharedMaterial(&material);
}

void PicoPanoramicTraining::ShowPanoramicSky(const std::string& format, float layout) {
  if (sky) engine().Destroy(*sky);
  auto& material = engine().CreateAsset<vorn::Material>(PanoramicShader.get(), "PanoramicSky");
  material.SetTexture("_MainTex", texture.get());
  material.SetFloat("_Rotation", PanoramaRotationDegrees);
  // A latitude-longitude picture, not six cube faces.
  material.DisableKeyword("_MAPPING_6_FRAMES_LAYOUT");
  material.SetFloat("_Mapping", 1);
  material.SetFloat("_ImageType", format.starts_with("180") ? 1 : 0);
  material.SetFloat("_MirrorOnBack", 0);
  material.SetFloat("_Layout", layout);
  sky = &material;
  scene().skybox = &material;
}

void PicoPanoramicTraining::OnFirstFrame(vorn::VideoPlayer& player, std::int64_t index) {
  movieHasFrame = true;
  engine().console().Log(fmt::format("[PicoMovie] First decoded frame={}", index));
  // Once per scene, though the movie loops.
  player.sendFrameReadyEvents = false;
  host::FetchActivity(engine())->movieFirstFrame();
}

void PicoPanoramicTraining::OnPlayerError(vorn::VideoPlayer&, const std::string& message) {
  MovieFailed(Label("Video unavailable. Exit and choose another video.", "הסרט אינו זמין. צאו ובחרו סרט אחר."), message);
}

void PicoPanoramicTraining::MovieFailed(std::string_view caption, std::string_view reason) {
  movieFailed = true;
  if (breathingVoice) breathingVoice->StopPrompts();
  status->SetText(caption);
  engine().console().LogWarning(fmt::format("[PicoMovie] Playback rejected: {}", reason));
  host::FetchActivity(engine())->movieStartupFailed();
}

}  // namespace vantrel::pico
