// The focus orb: rises while the skin response trends upward, sinks while it trends downward,
// and warms from its authored colour to red towards the top of its range.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/renderable.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

constexpr float kOrbBaseLocalY = 0.95f;

// Lines of the orb are echoed to the console once more before the log writes them.
void EchoToConsole(vorn::Engine& engine, const std::string& line) {
  engine.console().Log(fmt::format("{}{}", DiagnosticsLog::kTag, line));
}

}  // namespace

void VantrelVornRuntime::ResolveFocusOrb() {
  if (!FocusOrb) FocusOrb = scene().Find("VantrelFocusOrb");
  if (!FocusOrb) return;
  vorn::Node& orb = *FocusOrb;
  _focusOrbBaseLocalPosition = orb.localPosition();
  _focusOrbBaseLocalPosition.y = kOrbBaseLocalY;
  orb.SetLocalPosition(_focusOrbBaseLocalPosition);
  _hasFocusOrbBaseLocalPosition = true;

  _focusOrbRenderer = orb.GetComponent<vorn::Renderable>();
  _focusOrbMaterial = _focusOrbRenderer ? _focusOrbRenderer->material() : nullptr;
  if (_focusOrbMaterial) _focusOrbLowColor = _focusOrbMaterial->color();

  const std::string line = fmt::format("gsr direction focus orb resolved at localY={:.2f}", _focusOrbBaseLocalPosition.y);
  EchoToConsole(engine(), line);
  WriteLog(line);
}

void VantrelVornRuntime::ApplyGsrSample(std::int32_t rawGsr, std::int64_t receivedAtEpochMs) {
  _lastGsrReceivedAtEpochMs = receivedAtEpochMs;
  if (!_hasLastGsrValue) {
    // The first value only primes the smoothing: nothing moves, nothing is logged.
    _lastGsrValue = rawGsr;
    _smoothedGsr = static_cast<float>(rawGsr);
    _hasLastGsrValue = true;
    _hasSmoothedGsr = true;
    return;
  }
  const float previous = _hasSmoothedGsr ? _smoothedGsr : static_cast<float>(_lastGsrValue);
  const float smoothed = previous + (static_cast<float>(rawGsr) - previous) * std::clamp(GsrSmoothingFactor, 0.0f, 1.0f);
  _smoothedGsr = smoothed;
  _hasSmoothedGsr = true;
  const float delta = smoothed - previous;
  _lastGsrValue = rawGsr;

  if (std::abs(delta) < std::max(0.0f, GsrDirectionDeadband)) {
    _gsrDirection = 0;
    return;
  }
  const float direction = delta > 0 ? 1.0f : -1.0f;  // no change counts as down
  _gsrDirection = direction;

  const float lower = std::min(0.0f, GsrOrbMinOffset);
  const float upper = std::abs(GsrOrbMaxOffset);
  const auto confirm = static_cast<float>(std::max(1, GsrDirectionConfirmSamples));
  _gsrDirectionAccumulator = std::clamp(_gsrDirectionAccumulator + direction, -confirm, confirm);
  if (std::abs(_gsrDirectionAccumulator) >= confirm) {
    const float sign = _gsrDirectionAccumulator > 0 ? 1.0f : -1.0f;
    _gsrOrbTargetOffset =
        std::clamp(_gsrOrbTargetOffset + sign * std::max(0.001f, GsrSmoothedMoveStep), lower, upper);
    // Keep part of the run, so that a trend that goes on steps again sooner.
    _gsrDirectionAccumulator *= 0.35f;
  }
  // Also pulls in a target left outside by bounds changed at run time.
  _gsrOrbTargetOffset = std::clamp(_gsrOrbTargetOffset, lower, upper);

  const std::string line = fmt::format("gsr direction={} raw={} smoothDelta={:.2f} targetOffset={:.2f}",
                                       direction > 0 ? "up" : "down", rawGsr, delta, _gsrOrbTargetOffset);
  EchoToConsole(engine(), line);
  WriteLog(line);
}

void VantrelVornRuntime::UpdateFocusOrbFromGsrDirection() {
  if (!FocusOrb) ResolveFocusOrb();
  if (!FocusOrb || !WebSocketClient) return;

  // Only the newest value of a frame reaches the orb.
  if (_snapshot.rawGsrReceivedAtEpochMs > 0 && _snapshot.rawGsrReceivedAtEpochMs != _lastGsrReceivedAtEpochMs)
    ApplyGsrSample(_snapshot.rawGsr, _snapshot.rawGsrReceivedAtEpochMs);

  vorn::Node& orb = *FocusOrb;
  const vorn::Vector3 rest = _hasFocusOrbBaseLocalPosition ? _focusOrbBaseLocalPosition : orb.localPosition();
  const float dt = engine().time().deltaTime();
  _gsrOrbOffset += (_gsrOrbTargetOffset - _gsrOrbOffset) * (1 - std::exp(-4.5f * dt));
  const vorn::Vector3 goal = rest + vorn::Vector3(0, _gsrOrbOffset, 0);
  const vorn::Vector3 current = orb.localPosition();
  orb.SetLocalPosition(current + (goal - current) * std::clamp(1 - std::exp(-5.5f * dt), 0.0f, 1.0f));
  UpdateFocusOrbColor();
}

void VantrelVornRuntime::UpdateFocusOrbColor() {
  if (!_focusOrbMaterial) return;
  const float lower = std::min(0.0f, GsrOrbMinOffset);
  const float upper = std::abs(GsrOrbMaxOffset);
  const float range = std::max(0.001f, upper - lower);
  const float height = std::clamp((_gsrOrbOffset - lower) / range, 0.0f, 1.0f);
  // Authored colour over the lowest 35 % of the range, then steeply towards red.
  const float c = std::pow(std::clamp((height - 0.35f) / 0.65f, 0.0f, 1.0f), 2.8f);
  _focusOrbMaterial->SetColor(vorn::Lerp(_focusOrbLowColor, _focusOrbHighColor, c));
}

}  // namespace vantrel
