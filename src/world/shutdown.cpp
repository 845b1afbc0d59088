// Leaving the world: tell the host by a broadcast, unload the engine 0.75 s later, end the
// process 0.75 s after that. Each step that fails is logged and the sequence goes on, so the
// process always ends.
#include <fmt/format.h>

#include "android/intent.hpp"
#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/type_name.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

// Real time: a time scale of 0 must not hold the exit up.
constexpr double kUnloadDelaySeconds = 0.75;
constexpr double kKillDelaySeconds = 0.75;

std::string Failure(std::string_view context, const std::exception& e) {
  return fmt::format("{}{} {}", context, vorn::ShortTypeName(typeid(e)), e.what());
}

}  // namespace

void VantrelVornRuntime::RequestFullApplicationExit(std::string_view reason) {
  if (_fullExitRequested) return;
  _fullExitRequested = true;
  WriteLog(fmt::format("full application exit requested from VR gaze: {}", reason));
  SendAndroidFullExitRequest(reason);
  ForceExitAfterAndroidRequest();
}

void VantrelVornRuntime::SendAndroidFullExitRequest(std::string_view reason) {
  try {
    const host::ActivityRef activity = host::FetchActivity(engine());
    android::Intent intent{std::string(AndroidFullExitAction)};
    intent.setPackage(activity->getPackageName());
    intent.putExtra("reason", std::string(reason));
    activity->sendBroadcast(intent);
  } catch (const std::exception& e) {
    WriteLog(Failure("failed to send Android full exit request: ", e));
  }
}

// Engine timers rather than a coroutine of this component: the unload destroys the component
// with its scene, and the last step must still run after that.
void VantrelVornRuntime::ForceExitAfterAndroidRequest() {
  vorn::Engine& engine = this->engine();
  engine.RunAfterRealtime(kUnloadDelaySeconds, [&engine, log = _log] {
    FinishAndroidVornActivity(engine, log);
    engine.RunAfterRealtime(kKillDelaySeconds, [&engine, log] { ForceKillAndroidProcess(engine, log); });
  });
}

void VantrelVornRuntime::FinishAndroidVornActivity(vorn::Engine& engine, const DiagnosticsLog& log) {
  try {
    engine.Unload();
  } catch (const std::exception& e) {
    log.Write(Failure("failed to unload Vorn activity: ", e));
  }
}

void VantrelVornRuntime::ForceKillAndroidProcess(vorn::Engine& engine, const DiagnosticsLog& log) {
  log.Write("forcing Android process exit after VR exit request");
  try {
    host::KillOwnProcess(engine);
  } catch (const std::exception& e) {
    log.Write(Failure("android killProcess failed: ", e));
  }
  engine.Quit(0);
}

}  // namespace vantrel
