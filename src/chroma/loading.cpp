// Loading the session video: its player, sound, decode texture and keyed screen, and giving
// them all back.
#include <fmt/format.h>

#include <algorithm>

#include "android/device_storage.hpp"
#include "chroma/chroma_placement.hpp"
#include "chroma/pico_chroma_video.hpp"
#include "host/playable_address.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/render/texture_size.hpp"

namespace vantrel::pico {

namespace {
// The session video is a small screen: decoding it larger than this is wasted work.
constexpr int kTextureLimit = 1280;
}  // namespace

void PicoChromaVideo::Load(const std::string& address) {
  Release();
  if (!additionalEnabled || address.empty() || !head) return;

  vorn::Shader* shader = vorn::Shader::Find(engine(), ShaderName);
  if (!shader || !shader->isSupported()) {
    Fail(fmt::format("shader \"{}\" {}", ShaderName, shader ? "is not supported here" : "is missing"));
    return;
  }
  const auto url = host::PlayableAddress(address, engine().services().Get<android::DeviceStorage>());
  if (const auto* refused = std::get_if<host::RefusedAddress>(&url)) {
    Fail(refused->reason);
    return;
  }

  material = &engine().CreateAsset<vorn::Material>(shader, std::string(ShaderName));
  decoder = &scene().CreateNode(std::string(DecoderName), &node());
  vorn::VideoPlayer& video = decoder->AddComponent<vorn::VideoPlayer>();
  player = &video;
  video.playOnAwake = false;
  video.url = std::get<std::string>(url);
  video.isLooping = true;
  video.waitForFirstFrame = true;
  video.skipOnDrop = true;
  video.renderMode = vorn::VideoRenderMode::RenderTexture;
  ConfigureAudio(video);
  preparedToken = video.prepareCompleted.Subscribe([this](vorn::VideoPlayer& source) { Prepared(source); });
  errorToken = video.errorReceived.Subscribe(
      [this](vorn::VideoPlayer& source, const std::string& message) { Error(source, message); });
  frameToken = video.frameReady.Subscribe([this](vorn::VideoPlayer& source, std::int64_t) { FirstFrame(source); });
  video.sendFrameReadyEvents = true;
  video.Prepare();
}

void PicoChromaVideo::ConfigureAudio(vorn::VideoPlayer& source) {
  source.SetControlledAudioTrackCount(1);
  if (additionalVolume <= 0) {
    source.audioOutputMode = vorn::VideoAudioOutputMode::None;
    source.EnableAudioTrack(0, false);
    return;
  }
  source.audioOutputMode = vorn::VideoAudioOutputMode::Direct;
  source.EnableAudioTrack(0, true);
  source.SetDirectAudioMute(0, false);
  source.SetDirectAudioVolume(0, additionalVolume);
}

void PicoChromaVideo::Prepared(vorn::VideoPlayer& source) {
  if (&source != player.get()) return;
  ApplyPreparedAudio(source);
  const int width = source.width(), height = source.height();
  if (width == 0 || height == 0) {
    Fail("the video has no picture");
    return;
  }

  const auto [textureWidth, textureHeight] =
      vorn::FitTextureSize(width, height, std::min(kTextureLimit, vorn::Graphics::maxTextureSize(engine())));
  texture = &engine().CreateAsset<vorn::RenderTexture>(textureWidth, textureHeight, 0, "SessionChromaVideo");
  if (!texture->Create()) {
    Fail(fmt::format("no {} x {} texture to decode into", textureWidth, textureHeight));
    return;
  }
  source.targetTexture = texture.get();
  material->SetMainTexture(texture.get());

  vorn::Node& quad = scene().CreateNode(std::string(ScreenName));
  vorn::AddPrimitive(quad, vorn::PrimitiveType::Quad, false);
  screen = &quad;
  CaptureAnchor();
  PositionScreen();
  // At most 2.2 m wide and 1.6 m high, in the video's shape.
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float side = std::min(1.6f, 2.2f / aspect);
  quad.SetLocalScale({side * aspect, side, 1});
  quad.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(material.get());

  if (dragging)
    dragging->Register(
        &quad, [this](const vorn::Vector3& position) { MoveScreen(position); }, [this] { return GetLayoutOffset(); },
        [this](const vorn::Vector3& offset) { RestoreLayoutOffset(offset); });

  // Hidden until there is a picture to show.
  quad.SetActive(false);
  if (!paused) source.Play();
}

void PicoChromaVideo::ApplyPreparedAudio(vorn::VideoPlayer& source) {
  if (additionalVolume <= 0) {
    source.audioOutputMode = vorn::VideoAudioOutputMode::None;
    for (int track = 0; track < source.controlledAudioTrackCount(); ++track) source.EnableAudioTrack(track, false);
  } else if (source.canSetDirectAudioVolume()) {
    source.SetDirectAudioMute(0, false);
    source.SetDirectAudioVolume(0, additionalVolume);
  } else {
    // A platform whose player cannot set its own volume plays through a flat audio source.
    auto& output = decoder->AddComponent<vorn::AudioSource>();
    output.playOnAwake = false;
    output.spatialBlend = 0;
    output.volume = additionalVolume;
    output.mute = false;
    source.audioOutputMode = vorn::VideoAudioOutputMode::AudioSource;
    source.SetTargetAudioSource(0, &output);
  }
  engine().console().Log(
      fmt::format("[PicoChroma] Audio mode={} gain={}", vorn::ToString(source.audioOutputMode), additionalVolume));
}

void PicoChromaVideo::FirstFrame(vorn::VideoPlayer& source) {
  if (&source != player.get()) return;
  frameReady = true;
  source.sendFrameReadyEvents = false;
  if (screen && !paused) screen->SetActive(true);
  engine().console().Log("[PicoChroma] Session video playing with blue removed in both eyes");
}

void PicoChromaVideo::Error(vorn::VideoPlayer& source, const std::string& message) {
  if (&source == player.get()) Fail(message);
}

void PicoChromaVideo::Fail(std::string_view reason) {
  engine().console().Log(fmt::format("[PicoChroma] Session video \"{}\": {}", observed, reason));
  engine().console().LogWarning("[PicoChroma] Auxiliary video unavailable; main movie continues");
  Release();
}

void PicoChromaVideo::Release() {
  if (player) {
    Unsubscribe();
    player->Stop();
  }
  if (decoder) engine().Destroy(*decoder);
  if (screen) {
    screen->SetActive(false);
    engine().Destroy(*screen);
  }
  if (texture) {
    texture->Release();
    engine().Destroy(*texture);
  }
  if (material) engine().Destroy(*material);
  player.reset();
  decoder.reset();
  screen.reset();
  texture.reset();
  material.reset();
  frameReady = false;
  loadingSeconds = 0;
  ratioLive = false;
  distance = targetDistance = PicoChromaPlacement::FarDistance;
}

void PicoChromaVideo::Unsubscribe() {
  player->prepareCompleted.Unsubscribe(preparedToken);
  player->errorReceived.Unsubscribe(errorToken);
  player->frameReady.Unsubscribe(frameToken);
}

}  // namespace vantrel::pico
