#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"

namespace {

using namespace vantrel;

struct HostCall {
  std::string name;
  std::function<void(vorn::Engine&)> call;
};

std::vector<HostCall> EveryHostCall() {
  using host::FetchActivity;
  const std::vector<std::uint8_t> records(56);
  return {
      {"getUiLanguage", [](vorn::Engine& e) { FetchActivity(e)->getUiLanguage(); }},
      {"registerTrainingReviewTarget", [](vorn::Engine& e) { FetchActivity(e)->registerTrainingReviewTarget("T"); }},
      {"isTrainingReviewRequested", [](vorn::Engine& e) { FetchActivity(e)->isTrainingReviewRequested(); }},
      {"beginTrainingReview", [](vorn::Engine& e) { FetchActivity(e)->beginTrainingReview(); }},
      {"completeVrExit", [](vorn::Engine& e) { FetchActivity(e)->completeVrExit(); }},
      {"openSystemHome", [](vorn::Engine& e) { FetchActivity(e)->openSystemHome(); }},
      {"movieFirstFrame", [](vorn::Engine& e) { FetchActivity(e)->movieFirstFrame(); }},
      {"movieStartupFailed", [](vorn::Engine& e) { FetchActivity(e)->movieStartupFailed(); }},
      {"getSessionVideoUrl", [](vorn::Engine& e) { FetchActivity(e)->getSessionVideoUrl(); }},
      {"openPicoTelemetry", [](vorn::Engine& e) { FetchActivity(e)->openPicoTelemetry(); }},
      {"isPicoTelemetryRunning", [](vorn::Engine& e) { FetchActivity(e)->isPicoTelemetryRunning(1); }},
      {"submitPicoTelemetry",
       [records](vorn::Engine& e) { FetchActivity(e)->submitPicoTelemetry(1, records, 0, 1, "{}"); }},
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

TEST(NoHost, EveryHostCallThrowsTheBridgeException) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  for (const auto& [name, call] : EveryHostCall()) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(engine), android::AndroidJavaException);
  }
}

}  // namespace
