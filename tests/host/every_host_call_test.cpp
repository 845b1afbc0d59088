#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/desktop_host.hpp"
#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"

namespace {

using namespace vantrel;

struct HostCall {
  std::string name;
  std::function<void(vorn::Engine&)> call;
  bool hostMethod = false;  // one of the host application's own methods
};

std::vector<HostCall> EveryHostCall() {
  using host::FetchActivity;
  const std::vector<std::uint8_t> records(56);
  return {
      {"getUiLanguage", [](vorn::Engine& e) { FetchActivity(e)->getUiLanguage(); }, true},
      {"registerTrainingReviewTarget", [](vorn::Engine& e) { FetchActivity(e)->registerTrainingReviewTarget("T"); }, true},
      {"isTrainingReviewRequested", [](vorn::Engine& e) { FetchActivity(e)->isTrainingReviewRequested(); }, true},
      {"beginTrainingReview", [](vorn::Engine& e) { FetchActivity(e)->beginTrainingReview(); }, true},
      {"completeVrExit", [](vorn::Engine& e) { FetchActivity(e)->completeVrExit(); }, true},
      {"openSystemHome", [](vorn::Engine& e) { FetchActivity(e)->openSystemHome(); }, true},
      {"movieFirstFrame", [](vorn::Engine& e) { FetchActivity(e)->movieFirstFrame(); }, true},
      {"movieStartupFailed", [](vorn::Engine& e) { FetchActivity(e)->movieStartupFailed(); }, true},
      {"getSessionVideoUrl", [](vorn::Engine& e) { FetchActivity(e)->getSessionVideoUrl(); }, true},
      {"openPicoTelemetry", [](vorn::Engine& e) { FetchActivity(e)->openPicoTelemetry(); }, true},
      {"isPicoTelemetryRunning", [](vorn::Engine& e) { FetchActivity(e)->isPicoTelemetryRunning(1); }, true},
      {"submitPicoTelemetry",
       [records](vorn::Engine& e) {
         auto activity = FetchActivity(e);
         activity->submitPicoTelemetry(activity->openPicoTelemetry(), records, 0, 1, "{}");
       },
       true},
      {"getIntent", [](vorn::Engine& e) { FetchActivity(e)->getIntent(); }},
      {"getPackageName", [](vorn::Engine& e) { FetchActivity(e)->getPackageName(); }},
      {"sendBroadcast", [](vorn::Engine& e) { FetchActivity(e)->sendBroadcast(android::Intent("a")); }},
      {"getSharedPreferences", [](vorn::Engine& e) { FetchActivity(e)->getSharedPreferences("pico_movie", 0); }},
      {"LaunchIntentLongExtra",
       [](vorn::Engine& e) { host::LaunchIntentLongExtra(e, host::kSessionStartedMsExtra, 0); }},
      {"SharedPreferences", [](vorn::Engine& e) { host::SharedPreferences(e, host::kLayoutPreferences); }},
      {"currentTimeMillis", [](vorn::Engine& e) { host::CurrentTimeMillis(e); }},
      {"elapsedRealtime", [](vorn::Engine& e) { host::ElapsedRealtime(e); }},
      {"killProcess", [](vorn::Engine& e) { host::KillOwnProcess(e); }},
  };
}

class HostCalls : public ::testing::Test {
 protected:
  vorn::ManualClock clock_;
  vorn::Engine engine_{&clock_};
};

TEST_F(HostCalls, EveryHostCallThrowsTheBridgeExceptionWithoutAHost) {
  for (const auto& [name, call, hostMethod] : EveryHostCall()) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(engine_), android::AndroidJavaException);
  }
}

// The desktop host answers every call, and throws where the bridge would for a host that
// lacks a method, leaving Android's own calls working.
TEST_F(HostCalls, DesktopHostAnswersEveryCallOrThrowsForAMissingMethod) {
  TempDir dir;
  const desktop::DataDirectory directory(dir.path());
  const auto deviceClock = android::CreateEngineDeviceClock(clock_, 0, 0);
  desktop::DesktopHostOptions complete;
  complete.reviewReport = dir / "report.json";
  std::ofstream(complete.reviewReport) << "{}";
  desktop::DesktopHostOptions lacking = complete;
  for (const auto& call : EveryHostCall())
    if (call.hostMethod) lacking.missingMethods.insert(call.name);

  for (const auto& options : {complete, lacking}) {
    desktop::DesktopHost host(engine_, directory, *deviceClock, options);
    const auto hostServices = desktop::ProvideHostServices(engine_.services(), host);
    for (const auto& [name, call, hostMethod] : EveryHostCall()) {
      SCOPED_TRACE(name);
      if (hostMethod && !options.missingMethods.empty())
        EXPECT_THROW(call(engine_), android::AndroidJavaException);
      else
        EXPECT_NO_THROW(call(engine_));
    }
    EXPECT_EQ(host.openReferences(), 0);
  }
}

}  // namespace
