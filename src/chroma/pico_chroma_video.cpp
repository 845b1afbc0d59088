#include "chroma/pico_chroma_video.hpp"

#include <algorithm>
#include <cmath>

#include "android/java_exception.hpp"
#include "chroma/chroma_placement.hpp"
#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico {

float PicoChromaVideo::VolumeGain(int level) {
  level = std::clamp(level, 0, 10);
  if (level == 0) return 0;
  return static_cast<float>(std::pow(10.0, (level - 10) * 0.2));
}

void PicoChromaVideo::Initialize(vorn::Node* viewer, vorn::VideoPlayer* movie, vorn::Node* horizontalCenter,
                                 PicoVrDrag* interaction) {
  head = viewer;
  alignment = horizontalCenter;
  dragging = interaction;
  ReadSettings();
  if (!additionalEnabled) return;
  CaptureAnchor();
  mainMovie = movie;
  if (movie) {
    mainFrameToken = movie->frameReady.Subscribe([this](vorn::VideoPlayer&, std::int64_t) { MainFrame(); });
    mainErrorToken = movie->errorReceived.Subscribe([this](vorn::VideoPlayer&, const std::string&) { MainError(); });
  }
}

void PicoChromaVideo::ReadSettings() {
  // A host whose settings cannot be read leaves the defaults (on, level 6): the session video
  // is an extra, and the main movie must not stop over it.
  try {
    const auto preferences = host::SharedPreferences(engine(), host::kPresentationPreferences);
    additionalEnabled = preferences->getBoolean("additional_content", true);
    additionalVolume = VolumeGain(preferences->getInt("additional_content_volume", 6));
  } catch (const android::AndroidJavaException&) {
    engine().console().LogWarning("[PicoChroma] Presentation settings unavailable; using the defaults");
  }
}

void PicoChromaVideo::CaptureAnchor() {
  if (anchorCaptured || !head) return;
  anchorOrigin = head->position();
  const vorn::Vector3 reference = alignment ? alignment->position() - anchorOrigin : head->forward();
  anchorForward = PicoChromaPlacement::ElevatedForward(reference);
  anchorCaptured = true;
}

void PicoChromaVideo::MainFrame() {
  CaptureAnchor();
  mainReady = true;
}

void PicoChromaVideo::MainError() {
  mainReady = false;
  Release();
}

void PicoChromaVideo::Update() {
  if (!additionalEnabled || paused || !mainReady || bridgeFailed) return;
  const vorn::Time& time = engine().time();
  if (time.unscaledTime() >= nextPoll) {
    nextPoll = time.unscaledTime() + PollSeconds;
    std::string address = ReadAddress();
    // A host that could not be asked named no address: the video showing stays.
    if (!bridgeFailed && address != observed) {
      observed = std::move(address);
      Load(observed);
    }
  }
  if (player && !frameReady) {
    loadingSeconds += time.unscaledDeltaTime();
    if (loadingSeconds > LoadingTimeoutSeconds) Fail("no picture within 20 s");
  }
  if (screen && frameReady && ratioLive) {
    distance = PicoChromaPlacement::StepDistance(distance, targetDistance, time.unscaledDeltaTime());
    PositionScreen();
  }
}

std::string PicoChromaVideo::ReadAddress() {
  try {
    return host::FetchActivity(engine())->getSessionVideoUrl().value_or("");
  } catch (const android::AndroidJavaException&) {
    bridgeFailed = true;
    engine().console().LogWarning("[PicoChroma] Presentation bridge unavailable; main movie continues");
    return "";
  }
}

void PicoChromaVideo::SetLfHf(bool live, double ratio) {
  ratioLive = live && PicoChromaPlacement::ValidRatio(ratio);
  if (ratioLive) targetDistance = PicoChromaPlacement::DistanceForRatio(ratio);
}

void PicoChromaVideo::OnApplicationPause(bool nowPaused) {
  paused = nowPaused;
  if (screen) screen->SetActive(!paused && frameReady);
  if (player && player->isPrepared()) {
    if (paused)
      player->Pause();
    else
      player->Play();
  }
}

void PicoChromaVideo::OnDestroy() {
  if (mainMovie) {
    mainMovie->frameReady.Unsubscribe(mainFrameToken);
    mainMovie->errorReceived.Unsubscribe(mainErrorToken);
  }
  Release();
}

}  // namespace vantrel::pico
