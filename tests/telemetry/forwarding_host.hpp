#pragma once
// A Java bridge whose activity hands every call on to another bridge's activity (the desktop
// host's), so that a test or benchmark can watch or break one call of a real host by
// overriding it.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "android/java_bridge.hpp"

namespace vantrel::telemetry_test {

class ForwardingHost : public android::JavaBridge, public android::HostActivity {
 public:
  explicit ForwardingHost(android::JavaBridge& inner) : inner_(inner) {}

  std::shared_ptr<HostActivity> currentActivity() override {
    activity_ = inner_.currentActivity();
    return std::shared_ptr<HostActivity>(activity_, this);  // released with the inner reference
  }
  std::int64_t currentTimeMillis() override { return inner_.currentTimeMillis(); }
  std::int64_t elapsedRealtime() override { return inner_.elapsedRealtime(); }
  int myPid() override { return inner_.myPid(); }
  void killProcess(int pid) override { inner_.killProcess(pid); }

  std::int64_t openPicoTelemetry() override { return activity_->openPicoTelemetry(); }
  bool isPicoTelemetryRunning(std::int64_t handle) override { return activity_->isPicoTelemetryRunning(handle); }
  void submitPicoTelemetry(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                           std::int32_t count, const std::string& context) override {
    activity_->submitPicoTelemetry(handle, records, firstRecordUs, count, context);
  }
  std::string getUiLanguage() override { return activity_->getUiLanguage(); }
  void registerTrainingReviewTarget(const std::string& name) override { activity_->registerTrainingReviewTarget(name); }
  bool isTrainingReviewRequested() override { return activity_->isTrainingReviewRequested(); }
  std::string beginTrainingReview() override { return activity_->beginTrainingReview(); }
  void completeVrExit() override { activity_->completeVrExit(); }
  void openSystemHome() override { activity_->openSystemHome(); }
  void movieFirstFrame() override { activity_->movieFirstFrame(); }
  void movieStartupFailed() override { activity_->movieStartupFailed(); }
  std::optional<std::string> getSessionVideoUrl() override { return activity_->getSessionVideoUrl(); }
  android::Intent getIntent() override { return activity_->getIntent(); }
  std::string getPackageName() override { return activity_->getPackageName(); }
  void sendBroadcast(const android::Intent& intent) override { activity_->sendBroadcast(intent); }
  std::unique_ptr<android::SharedPreferences> getSharedPreferences(const std::string& name, int mode) override {
    return activity_->getSharedPreferences(name, mode);
  }

 private:
  android::JavaBridge& inner_;
  std::shared_ptr<HostActivity> activity_;
};

}  // namespace vantrel::telemetry_test
