#pragma once
// The host application's activity, the one showing the VR view, as the Java bridge reaches it:
// the host's own methods under their own names and argument orders, then the standard
// activity calls the system makes. Every method may throw AndroidJavaException (a method the
// host does not have, or one that failed in the host).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "android/intent.hpp"
#include "android/shared_preferences.hpp"

namespace android {

class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // --- Host methods.
  virtual std::string getUiLanguage() = 0;
  // The host may later send that scene object the message "ShowTrainingSummary" (host_message.hpp).
  virtual void registerTrainingReviewTarget(const std::string& objectName) = 0;
  virtual bool isTrainingReviewRequested() = 0;
  // The training report as JSON.
  virtual std::string beginTrainingReview() = 0;
  virtual void completeVrExit() = 0;
  virtual void openSystemHome() = 0;
  virtual void movieFirstFrame() = 0;
  virtual void movieStartupFailed() = 0;
  // Absent stands for Java's null.
  virtual std::optional<std::string> getSessionVideoUrl() = 0;
  // A stream handle, 0 for none.
  virtual std::int64_t openPicoTelemetry() = 0;
  virtual bool isPicoTelemetryRunning(std::int64_t handle) = 0;
  virtual void submitPicoTelemetry(std::int64_t handle, std::span<const std::uint8_t> records,
                                   std::int64_t firstRecordUs, std::int32_t recordCount,
                                   const std::string& contextJson) = 0;

  // --- Standard activity calls.
  // The launch intent.
  virtual Intent getIntent() = 0;
  virtual std::string getPackageName() = 0;
  virtual void sendBroadcast(const Intent& intent) = 0;
  // `mode` 0 is private to the application, the only mode the system uses.
  virtual std::unique_ptr<SharedPreferences> getSharedPreferences(const std::string& name, int mode) = 0;
};

// The host's own methods above by name, as the bridge looks them up (a host may lack any of them).
inline constexpr std::array<std::string_view, 12> kHostMethodNames = {
    "getUiLanguage",      "registerTrainingReviewTarget", "isTrainingReviewRequested", "beginTrainingReview",
    "completeVrExit",     "openSystemHome",               "movieFirstFrame",           "movieStartupFailed",
    "getSessionVideoUrl", "openPicoTelemetry",            "isPicoTelemetryRunning",    "submitPicoTelemetry"};

}  // namespace android
