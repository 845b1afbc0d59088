// Controller keys: the primary button recentres the view (at most once per 1.5 s), the
// secondary button leaves the world at once.
#include <algorithm>

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "world/log_text.hpp"
#include "world/vantrel_vorn_runtime.hpp"
#include "xr/headset.hpp"

namespace vantrel {

namespace {

constexpr float kRecenterCooldownSeconds = 1.5f;

enum class ControllerButton { Primary, Secondary };

bool AnyHandHeldControllerPressed(const xr::Headset* headset, ControllerButton button) {
  if (!headset) return false;
  constexpr unsigned kHandHeldController = xr::kController | xr::kHeldInHand;
  const auto devices = headset->InputDevices();
  return std::any_of(devices.begin(), devices.end(), [&](const xr::InputDevice& device) {
    return (device.characteristics & kHandHeldController) == kHandHeldController && device.hasButtons &&
           (button == ControllerButton::Primary ? device.primaryButton : device.secondaryButton);
  });
}

}  // namespace

bool VantrelVornRuntime::IsControllerRecenterPressed() const {
  return AnyHandHeldControllerPressed(engine().services().Get<xr::Headset>(), ControllerButton::Primary);
}

bool VantrelVornRuntime::IsControllerReturnPressed() const {
  return AnyHandHeldControllerPressed(engine().services().Get<xr::Headset>(), ControllerButton::Secondary);
}

void VantrelVornRuntime::HandleRecenterInput() {
  if (!IsControllerRecenterPressed()) {
    _recenterButtonWasPressed = false;
    return;
  }
  if (_recenterButtonWasPressed) return;
  const float now = engine().time().unscaledTime();
  // Still cooling down: the mark stays clear, so a press held past the cooldown recentres then.
  if (now < _nextRecenterAllowedAt) return;
  _recenterButtonWasPressed = true;
  _nextRecenterAllowedAt = now + kRecenterCooldownSeconds;
  ResetForwardOrientation();
}

void VantrelVornRuntime::ResetForwardOrientation() {
  auto* headset = engine().services().Get<xr::Headset>();
  const bool recentered = headset && headset->RecenterInputSubsystems();
  WriteLog(fmt::format("forward orientation reset requested; xr recentered={}", world_log::BoolText(recentered)));
}

void VantrelVornRuntime::HandleReturnToAndroidInput() {
  if (!IsControllerReturnPressed()) {
    _returnButtonWasPressed = false;
    return;
  }
  if (_returnButtonWasPressed) return;
  _returnButtonWasPressed = true;
  WriteLog("controller return requested full application exit from VR");
  RequestFullApplicationExit("vr_controller_return_exit");
}

}  // namespace vantrel
