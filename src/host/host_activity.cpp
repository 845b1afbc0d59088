#include "host/host_activity.hpp"

#include "android/java_bridge.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::host {
namespace {

android::JavaBridge& Bridge(vorn::Engine& engine) {
  auto* bridge = engine.services().Get<android::JavaBridge>();
  if (!bridge) throw android::AndroidJavaException("no Android host: the Java bridge is not available");
  return *bridge;
}

}  // namespace

ActivityRef FetchActivity(vorn::Engine& engine) { return Bridge(engine).currentActivity(); }

std::int64_t LaunchIntentLongExtra(vorn::Engine& engine, std::string_view name, std::int64_t defaultValue) {
  return FetchActivity(engine)->getIntent().getLongExtra(name, defaultValue);
}

std::unique_ptr<android::SharedPreferences> SharedPreferences(vorn::Engine& engine, std::string_view name) {
  return FetchActivity(engine)->getSharedPreferences(std::string(name), 0);
}

std::int64_t CurrentTimeMillis(vorn::Engine& engine) { return Bridge(engine).currentTimeMillis(); }

std::int64_t ElapsedRealtime(vorn::Engine& engine) { return Bridge(engine).elapsedRealtime(); }

void KillOwnProcess(vorn::Engine& engine) {
  android::JavaBridge& bridge = Bridge(engine);
  bridge.killProcess(bridge.myPid());
}

}  // namespace vantrel::host
