// The movie picture's luminance: the GPU scales the decoded frame down to 8 x 8 and the grid is
// read back asynchronously, so the main thread never waits for it. Each packet carries the
// grid requested right after the previous one.
#include "telemetry/base64.hpp"
#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"

namespace vantrel {

void PicoHeadsetTelemetry::CaptureLuminance() {
  if (lumaPending) return;
  TelemetrySource* source = Movie();
  const vorn::Texture* picture = source ? source->TelemetryTexture() : nullptr;
  if (!picture || !vorn::Graphics::supportsAsyncReadback(engine())) return;
  if (!lumaTexture) {
    auto& texture = engine().CreateAsset<vorn::RenderTexture>(LuminanceGridSide, LuminanceGridSide, 0, "PicoTelemetryLuma");
    texture.SetLinear(true);
    texture.Create();
    lumaTexture = &texture;
  }
  vorn::Graphics::Blit(engine(), *picture, *lumaTexture);
  lumaPending = true;
  lumaRequested = Us();
  // Only `this`, so the callback needs no storage of its own: a read-back in flight is
  // completed on destruction, before the recorder goes (OnDestroy).
  vorn::Graphics::RequestReadback(engine(), *lumaTexture,
                                  [this](const vorn::ReadbackResult& result) { LuminanceArrived(result); });
}

void PicoHeadsetTelemetry::LuminanceArrived(const vorn::ReadbackResult& result) {
  lumaPending = false;
  lumaValid = false;
  if (result.hasError() || finished) return;
  const auto rgba = result.GetData();
  if (result.width() != LuminanceGridSide || result.height() != LuminanceGridSide ||
      rgba.size() != 4 * static_cast<size_t>(LuminanceGridBytes))
    return;
  std::array<std::uint8_t, LuminanceGridBytes> grid;
  LuminanceGrid(rgba.first<4 * LuminanceGridBytes>(), grid);
  Base64Encode(grid, lumaGrid);
  lumaTime = lumaRequested;
  lumaValid = true;
}

}  // namespace vantrel
