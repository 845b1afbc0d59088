#pragma once
// The desktop host: stands in for the Android host application and the Java bridge to it.
// It implements every host method and standard activity call on files of a data directory
// (data_directory.hpp): shared preferences in Android's format, the events file, one
// telemetry stream file per stream, the training report from a file or built by the program;
// launch-intent extras,
// the interface language, review requests and the session video address come from its
// options and from the "host" entries of an input script. Methods listed as missing throw
// AndroidJavaException as the bridge does for a method the host lacks.
//
// What the host does on its own: after completeVrExit it ends the run (the host closes the VR
// view); a kill of the own process ends the run too. Broadcasts are only recorded.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "android/device_clock.hpp"
#include "android/device_storage.hpp"
#include "android/intent.hpp"
#include "android/java_bridge.hpp"
#include "desktop/host/data_directory.hpp"
#include "vorn/core/services.hpp"
#include "xr/simulated/input_script.hpp"

namespace vorn {
class Engine;
}

namespace desktop {

struct DesktopHostOptions {
  std::string packageName = "com.vantrel.kelo2";
  std::string uiLanguage = "en";
  android::Intent launchIntent;
  // The report beginTrainingReview answers with: what `reviewReportBuilder` builds from the
  // data directory when it builds one (the program builds it from the session), else this file.
  std::filesystem::path reviewReport;
  std::function<std::optional<std::string>(const std::filesystem::path& dataDirectory)> reviewReportBuilder;
  std::optional<std::string> sessionVideoUrl;
  // isTrainingReviewRequested answers true from this many seconds after the start.
  std::optional<double> reviewRequestAfterSeconds;
  // Host methods the bridge reports as missing.
  std::set<std::string, std::less<>> missingMethods;
  // openPicoTelemetry answers 0 (no stream) when false.
  bool telemetry = true;
};

// A "host" entry of an input script that is not understood; names the script and entry.
class HostScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DesktopHost {
 public:
  // `script` may be null; its "host" entries are checked here (HostScriptError) and played
  // back at the start of the frames they name. The clock must outlive the host.
  DesktopHost(vorn::Engine& engine, const DataDirectory& directory, const android::DeviceClock& clock,
              DesktopHostOptions options, const xr::simulated::InputScript* script = nullptr);
  // References handed out stay valid.
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  android::JavaBridge& bridge();
  android::DeviceStorage& storage();
  const DataDirectory& directory() const;

  // What the run produced, for its closing summary.
  std::vector<std::filesystem::path> telemetryFiles() const;
  // Activity references handed out and not yet released.
  long openReferences() const;
  // Host messages whose receiving component threw.
  int receiverFailures() const;
  // What went wrong on the host's side (each also an event): a preference file that cannot be
  // read, a preference read as another type than it is stored as, a telemetry stream that
  // could not be opened or written.
  const std::vector<std::string>& problems() const;

  class Core;

 private:
  vorn::Engine& engine_;
  std::shared_ptr<Core> core_;  // shared with the references it hands out
  std::unique_ptr<android::DeviceStorage> storage_;
};

// The host's Java bridge and device storage, provided together by the code that assembles the
// run (which provides the device clock it gave the host as well); withdrawn when this goes.
struct DesktopHostServices {
  vorn::ServiceRegistration bridge;
  vorn::ServiceRegistration storage;
};
[[nodiscard]] DesktopHostServices ProvideHostServices(vorn::Services& services, DesktopHost& host);

}  // namespace desktop
