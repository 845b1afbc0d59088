// The session timer above the charts: hours, minutes and seconds on a dark plate, counting on
// from the host's session start when the host passed one, and turned towards the head.
#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/core/type_name.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

// The plate reaches from just left of the text's anchor to past its right end, just behind it.
const vorn::Vector3 kPlateOffset{0.21f, 0, 0.006f};
const vorn::Color kPlateColor{0.02f, 0.02f, 0.025f, 0.92f};
const vorn::Color kTimerTextColor{1, 0.92f, 0.22f, 1};

}  // namespace

void VantrelVornRuntime::ResolveSessionTimerStartFromAndroid() {
  _sessionElapsedOffsetSeconds = 0;
  try {
    const std::int64_t startedMs = host::LaunchIntentLongExtra(engine(), host::kSessionStartedMsExtra, 0);
    if (startedMs > 0) {
      const std::int64_t nowMs = host::CurrentTimeMillis(engine());
      // A start in the future (clock skew) counts from zero.
      _sessionElapsedOffsetSeconds = std::max(0.0f, static_cast<float>(nowMs - startedMs) / 1000.0f);
    }
  } catch (const std::exception& e) {
    WriteLog(fmt::format("failed to resolve Android session timer start: {} {}", vorn::ShortTypeName(typeid(e)),
                         e.what()));
  }
}

vorn::TextMesh* VantrelVornRuntime::CreateSessionTimerText() {
  DestroyActiveObjectsNamed("VantrelVrSessionTimerText");
  DestroyActiveObjectsNamed("VantrelVrSessionTimerBackground");
  const vorn::Vector3 textPosition = ChartRootPosition + SessionTimerTextOffset;

  vorn::Node& plate = CreateQuad(nullptr, "VantrelVrSessionTimerBackground", "VantrelVrSessionTimerBackgroundMaterial",
                                 kPlateColor, false, _sessionTimerBackgroundMaterial);
  plate.SetPosition(textPosition + kPlateOffset);
  plate.SetLocalScale({SessionTimerBackgroundSize.x, SessionTimerBackgroundSize.y, 1});
  _sessionTimerBackgroundTransform = &plate;

  vorn::Node& node = scene().CreateNode("VantrelVrSessionTimerText");
  node.SetPosition(textPosition);
  auto& text = node.AddComponent<vorn::TextMesh>();
  text.SetText("00:00:00");
  text.SetFontSize(std::max(16, SessionTimerTextFontSize));
  text.SetCharacterSize(std::max(0.006f, SessionTimerTextCharacterSize));
  text.SetAnchor(vorn::TextAnchor::MiddleLeft);
  text.SetAlignment(vorn::TextAlignment::Left);
  text.SetColor(kTimerTextColor);

  WriteLog("VR session timer created");
  return &text;
}

void VantrelVornRuntime::UpdateSessionTimerText() {
  if (!_sessionTimerText) return;
  const double elapsed = engine().time().unscaledTimeAsDouble() + _sessionElapsedOffsetSeconds;
  const auto second = static_cast<std::int32_t>(std::max(0.0, std::floor(elapsed)));
  if (second == _lastSessionTimerSecond) return;
  _lastSessionTimerSecond = second;
  _textBuffer.clear();
  fmt::format_to(std::back_inserter(_textBuffer), "{:02}:{:02}:{:02}", second / 3600, second / 60 % 60, second % 60);
  _sessionTimerText->SetText(_textBuffer);
}

void VantrelVornRuntime::BillboardSessionTimerText() {
  if (!_sessionTimerText) return;
  vorn::Node& text = _sessionTimerText->node();
  // Placed again every frame, so settings changed at run time take effect at once.
  text.SetPosition(ChartRootPosition + SessionTimerTextOffset);
  if (_sessionTimerBackgroundTransform) {
    _sessionTimerBackgroundTransform->SetPosition(text.position() + kPlateOffset);
    _sessionTimerBackgroundTransform->SetLocalScale({SessionTimerBackgroundSize.x, SessionTimerBackgroundSize.y, 1});
  }
  if (vorn::Camera* camera = ResolveGazeCamera()) {
    const vorn::Quaternion facing = vorn::math::LookRotation(text.position() - camera->node().position());
    text.SetRotation(facing);
    if (_sessionTimerBackgroundTransform) _sessionTimerBackgroundTransform->SetRotation(facing);
  }
}

}  // namespace vantrel
