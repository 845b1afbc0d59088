#pragma once
// The session video: a second, smaller video the host can show in front of the person while the
// training movie plays, filmed against a blue screen. Twice a second it asks the host for the
// video's address; a new address replaces the video, an empty one removes it. The video gets its
// own player and render texture and a floating screen ("ViewerFacingChromaVideo") whose
// "PicoChromaKey" material makes the blue transparent, in both eyes. The screen stands 22.5
// degrees above the horizon in the direction of the exit button as seen from where the person
// stood at the start, comes nearer as the live LF/HF ratio rises (at most 1 m/s), and can be
// dragged; its displacement is stored in that direction's frame. Its sound plays at the host's
// gain.
//
// Every failure (no shader, an address that cannot be played, a player error, no picture within
// 20 s) releases the video with one warning and leaves the main movie alone; the address that
// failed is tried again only after the host has named another one in between. A host that
// cannot be asked stops the polling for good, while a video already showing plays on.
//
// Spread over files by concern: pico_chroma_video.cpp (settings, polling, lifecycle),
// loading.cpp (player, audio, screen), placement.cpp (screen pose, layout, telemetry).
#include <cstdint>
#include <string>

#include "interaction/pico_vr_drag.hpp"
#include "telemetry/telemetry_context.hpp"
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/video/event.hpp"
#include "vorn/video/video_player.hpp"

namespace vantrel::pico {

class PicoChromaVideo final : public vorn::Component {
 public:
  static constexpr std::string_view ShaderName = "PicoChromaKey";
  static constexpr std::string_view ScreenName = "ViewerFacingChromaVideo";
  static constexpr std::string_view DecoderName = "SessionChromaDecoder";
  static constexpr float PollSeconds = 0.5f;
  static constexpr float LoadingTimeoutSeconds = 20;

  // Volume level 0..10 (clamped) as a linear gain: 0 is silent, otherwise 4 dB a step up to 1.
  static float VolumeGain(int level);

  // `viewer` is the head, `movie` the main movie's player, `horizontalCenter` the object whose
  // direction from the head fixes the screen's (may be null: the head's forward then),
  // `interaction` the drag controller to register the screen with (may be null).
  void Initialize(vorn::Node* viewer, vorn::VideoPlayer* movie, vorn::Node* horizontalCenter, PicoVrDrag* interaction);
  // Every frame: whether a fresh LF/HF value is there, and the value.
  void SetLfHf(bool live, double ratio);

  void FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const;
  // Whether the ray meets the shown screen's quad.
  bool TelemetryRayHit(const vorn::Vector3& origin, const vorn::Vector3& direction) const;

 protected:
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void ReadSettings();
  void CaptureAnchor();
  void PositionScreen();
  std::string ReadAddress();
  void Load(const std::string& address);
  void ConfigureAudio(vorn::VideoPlayer& source);
  void ApplyPreparedAudio(vorn::VideoPlayer& source);
  // Warning, then Release; `reason` goes to an information line before it.
  void Fail(std::string_view reason);
  void Release();
  void Unsubscribe();
  vorn::Quaternion AnchorRotation() const;

  // Layout callbacks: offsets are kept in the anchor's frame.
  vorn::Vector3 GetLayoutOffset() const;
  void RestoreLayoutOffset(const vorn::Vector3& offset);
  void MoveScreen(const vorn::Vector3& position);

  // Main movie events.
  void MainFrame();
  void MainError();
  // Events of the session video's player.
  void Prepared(vorn::VideoPlayer& source);
  void FirstFrame(vorn::VideoPlayer& source);
  void Error(vorn::VideoPlayer& source, const std::string& message);

  vorn::Handle<vorn::Node> head;
  vorn::Handle<vorn::Node> alignment;
  bool additionalEnabled = true;
  float additionalVolume = VolumeGain(6);
  vorn::Handle<PicoVrDrag> dragging;
  vorn::Vector3 userOffset{0};
  vorn::Handle<vorn::VideoPlayer> mainMovie;
  vorn::Handle<vorn::VideoPlayer> player;
  vorn::Handle<vorn::Node> decoder;
  vorn::Handle<vorn::Node> screen;
  vorn::Handle<vorn::RenderTexture> texture;
  vorn::Handle<vorn::Material> material;
  std::string observed;
  bool mainReady = false;
  bool paused = false;
  bool bridgeFailed = false;
  bool frameReady = false;
  float nextPoll = 0;
  float loadingSeconds = 0;
  vorn::Vector3 anchorOrigin{0};
  vorn::Vector3 anchorForward{0, 0, 1};
  bool anchorCaptured = false;
  bool ratioLive = false;
  float distance = 8;
  float targetDistance = 8;

  // Subscriptions, so that Release and destroy can take them back.
  vorn::Event<vorn::VideoPlayer&, std::int64_t>::Token mainFrameToken = 0;
  vorn::Event<vorn::VideoPlayer&, const std::string&>::Token mainErrorToken = 0;
  vorn::Event<vorn::VideoPlayer&>::Token preparedToken = 0;
  vorn::Event<vorn::VideoPlayer&, const std::string&>::Token errorToken = 0;
  vorn::Event<vorn::VideoPlayer&, std::int64_t>::Token frameToken = 0;
};

}  // namespace vantrel::pico
