// The recorder's life: opening the stream, the guarded per-frame step, pause and resume, the
// last packet and destruction.
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/core/type_name.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "xr/eye_manager.hpp"

namespace vantrel {

namespace {

constexpr size_t Base64Length(size_t bytes) { return 4 * ((bytes + 2) / 3); }

}  // namespace

PicoHeadsetTelemetry::PicoHeadsetTelemetry() : packetContext(std::make_unique<Context>()) {}

PicoHeadsetTelemetry::~PicoHeadsetTelemetry() = default;

void PicoHeadsetTelemetry::Begin(vorn::Node* viewer, TelemetrySource* source, const vorn::Object* sourceObject) {
  head = viewer;
  movie = source;
  movieAlive = sourceObject;
  // Sized once so that no packet of the session allocates: the grid, the context's texts at
  // their full lengths (a hash is 64 hex digits) and its JSON.
  lumaGrid.reserve(Base64Length(LuminanceGridBytes));
  packetContext->luma8x8.reserve(Base64Length(LuminanceGridBytes));
  packetContext->aoiAndBreathing.reserve(Base64Length(aoi.size()));
  packetContext->mainHash.reserve(64);
  packetContext->extraHash.reserve(64);
  packetJson.reserve(4096);
  try {
    activity = host::FetchActivity(engine());
    stream = activity->openPicoTelemetry();
    if (auto* eyeManager = scene().FindObjectOfType<xr::EyeManager>()) {
      eyeManager->SetEyeTrackingEnabled(true);
      eyeManager->ApplyTrackingMode();
      const xr::Headset* headset = engine().services().Get<xr::Headset>();
      eyeSupported = headset && headset->EyeTrackingSupported();
      engine().console().Log(fmt::format("[PicoTelemetry] Eye supported={} trackingMode={}",
                                         eyeSupported ? "True" : "False", headset ? headset->TrackingMode() : 0));
    }
  } catch (const std::exception& e) {
    stream = 0;
    engine().console().LogError("[PicoTelemetry] Initialization unavailable: " + vorn::ShortTypeName(typeid(e)));
  }
  clockStart = engine().clock().Now();
}

std::int64_t PicoHeadsetTelemetry::Us() const {
  return static_cast<std::int64_t>(std::trunc((engine().clock().Now() - clockStart) * 1e6));
}

TelemetrySource* PicoHeadsetTelemetry::Movie() const { return movieAlive ? movie : nullptr; }

void PicoHeadsetTelemetry::LateUpdate() {
  if (switchedOff) return;
  try {
    Sample();
  } catch (const std::exception& e) {
    SwitchOff(e);
  }
}

void PicoHeadsetTelemetry::SwitchOff(const std::exception& failure) {
  switchedOff = true;
  engine().console().LogError("[PicoTelemetry] Capture stopped: " + vorn::ShortTypeName(typeid(failure)));
}

void PicoHeadsetTelemetry::OnApplicationPause(bool pause) {
  if (pause) {
    // A recorder switched off by a failure sends nothing more but its "end".
    if (stream == 0 || finished || paused || switchedOff) return;
    paused = true;
    try {
      Flush("pause");
    } catch (const std::exception& e) {
      SwitchOff(e);
    }
  } else if (paused) {
    paused = false;
    // The pause is not a run of skipped ticks: the grid starts again from now.
    nextTick = static_cast<double>(Us()) / 1e6;
  }
}

void PicoHeadsetTelemetry::Finish() {
  if (finished) return;
  try {
    Flush("end");
  } catch (const std::exception& e) {
    engine().console().LogError("[PicoTelemetry] Final packet unavailable: " + vorn::ShortTypeName(typeid(e)));
  }
  finished = true;
}

void PicoHeadsetTelemetry::OnDestroy() {
  if (stream != 0 && !finished) Finish();
  activity.reset();
  // The one place the main thread waits for the GPU: the read-back must outlive neither its
  // texture nor this recorder, which its callback reaches.
  if (lumaPending) vorn::Graphics::WaitAllReadbacks(engine());
  if (vorn::RenderTexture* texture = lumaTexture.get()) {
    texture->Release();
    engine().Destroy(*texture);
  }
}

}  // namespace vantrel
