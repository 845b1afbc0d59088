#include "desktop/host/desktop_host.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <map>

#include "android/host_message.hpp"
#include "android/java_exception.hpp"
#include "desktop/host/events_file.hpp"
#include "desktop/host/host_script.hpp"
#include "desktop/host/host_timeline.hpp"
#include "desktop/host/preference_store.hpp"
#include "desktop/telemetry_streams.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace desktop {

using android::AndroidJavaException;

class DesktopHost::Core final : public android::JavaBridge, public android::HostActivity, public vorn::FrameStartWork {
 public:
  Core(vorn::Engine& engine, const DataDirectory& directory, const android::DeviceClock& clock,
       DesktopHostOptions options, std::vector<HostAction> actions)
      : engine_(engine),
        directory_(directory),
        clock_(clock),
        options_(std::move(options)),
        timeline_(std::move(actions), options_.reviewRequestAfterSeconds),
        events_(directory.eventsFile(), clock),
        sessionVideoUrl_(options_.sessionVideoUrl),
        streams_(directory_.telemetry()) {}

  void Start(std::weak_ptr<Core> self) {
    self_ = std::move(self);
    Record("hostStarted", {{"package", options_.packageName}, {"dataDirectory", directory_.root().string()}});
  }

  // --- The Java bridge.
  std::shared_ptr<HostActivity> currentActivity() override {
    return std::shared_ptr<HostActivity>(self_.lock(), static_cast<HostActivity*>(this));
  }
  std::int64_t currentTimeMillis() override { return clock_.CurrentTimeMillis(); }
  std::int64_t elapsedRealtime() override { return clock_.ElapsedRealtime(); }
  int myPid() override { return static_cast<int>(::getpid()); }
  void killProcess(int pid) override {
    // Never a real kill: only this run's "process" can end, and it ends by quitting the engine.
    if (pid != myPid()) throw AndroidJavaException(fmt::format("java.lang.SecurityException: pid {} is not this process", pid));
    Record("killProcess", {{"pid", pid}});
    engine_.Quit(0);
  }

  // --- Host methods.
  std::string getUiLanguage() override {
    Require("getUiLanguage");
    return options_.uiLanguage;
  }
  void registerTrainingReviewTarget(const std::string& objectName) override {
    Require("registerTrainingReviewTarget");
    reviewTarget_ = objectName;
    Record("registerTrainingReviewTarget", {{"target", objectName}});
  }
  bool isTrainingReviewRequested() override {
    Require("isTrainingReviewRequested");
    return reviewRequested_;
  }
  std::string beginTrainingReview() override {
    Require("beginTrainingReview");
    if (options_.reviewReportBuilder)
      if (auto built = options_.reviewReportBuilder(directory_.root())) {
        reviewRequested_ = false;
        Record("beginTrainingReview", {{"report", "built from the session"}});
        return std::move(*built);
      }
    const auto report = vorn::ReadTextFile(options_.reviewReport);
    if (!report)
      throw AndroidJavaException("java.io.FileNotFoundException: training report " + options_.reviewReport.string());
    reviewRequested_ = false;
    Record("beginTrainingReview", {{"report", options_.reviewReport.string()}});
    return *report;
  }
  void completeVrExit() override {
    Require("completeVrExit");
    Record("completeVrExit");
    // The host closes the VR view once the person has acknowledged the summary.
    engine_.Post([this] { engine_.Quit(0); });
  }
  void openSystemHome() override { Notification("openSystemHome"); }
  void movieFirstFrame() override { Notification("movieFirstFrame"); }
  void movieStartupFailed() override { Notification("movieStartupFailed"); }
  std::optional<std::string> getSessionVideoUrl() override {
    Require("getSessionVideoUrl");
    return sessionVideoUrl_;
  }

  std::int64_t openPicoTelemetry() override {
    Require("openPicoTelemetry");
    if (!options_.telemetry) {
      Record("openPicoTelemetry", {{"handle", 0}});
      return 0;
    }
    std::int64_t handle = 0;
    try {
      handle = streams_.Open();
    } catch (const TelemetryFileError& e) {
      TelemetryProblem("not opened", e, {});
      throw AndroidJavaException(std::string("java.io.IOException: ") + e.what());
    }
    Record("openPicoTelemetry", {{"handle", handle}, {"file", Relative(streams_.file(handle))}});
    return handle;
  }
  bool isPicoTelemetryRunning(std::int64_t handle) override {
    Require("isPicoTelemetryRunning");
    return streams_.running(handle);
  }
  void submitPicoTelemetry(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                           std::int32_t recordCount, const std::string& contextJson) override {
    Require("submitPicoTelemetry");
    bool known = false;
    try {
      known = streams_.Submit(handle, records, firstRecordUs, recordCount, contextJson);
    } catch (const TelemetryFileError& e) {
      if (unwritableStreams_.insert(handle).second) TelemetryProblem("not written", e, {{"handle", handle}});
      throw AndroidJavaException(std::string("java.io.IOException: ") + e.what());
    }
    if (!known) throw AndroidJavaException(fmt::format("java.lang.IllegalArgumentException: no telemetry stream {}", handle));
  }

  // --- Standard activity calls.
  android::Intent getIntent() override { return options_.launchIntent; }
  std::string getPackageName() override { return options_.packageName; }
  void sendBroadcast(const android::Intent& intent) override {
    boost::json::object extras;
    for (const auto& extra : intent.extras()) {
      const auto& name = extra.first;  // lambdas cannot capture structured bindings in clang 14
      std::visit([&](const auto& v) { extras[name] = v; }, extra.second);
    }
    Record("sendBroadcast", {{"action", intent.getAction()}, {"package", intent.getPackage()}, {"extras", extras}});
  }
  std::unique_ptr<android::SharedPreferences> getSharedPreferences(const std::string& name, int mode) override {
    if (mode != 0) throw AndroidJavaException(fmt::format("java.lang.SecurityException: mode {} is not supported", mode));
    std::shared_ptr<PreferenceStore> store = Store(name);
    // The caller fails with the ClassCastException; the events file keeps where it came from.
    return MakeSharedPreferences(store, [self = self_, file = Relative(store->file())](const PreferenceMisread& misread) {
      auto core = self.lock();
      if (!core) return;
      const std::string problem = "stored as " + misread.stored + ", read with " + misread.getter;
      core->problems_.push_back(
          fmt::format("{}: \"{}\" is stored as {} and read with {}", file, misread.key, misread.stored, misread.getter));
      core->Record("preferencesProblem", {{"file", file}, {"key", misread.key}, {"problem", problem}});
    });
  }

  // --- Host script, at the start of every frame.
  void RunFrameStartWork() override {
    timeline_.RunDue(engine_.time(), [this](const HostAction& action) { Perform(action); });
  }

  std::shared_ptr<PreferenceStore> Store(const std::string& name) {
    // As Android: a name with a path separator is refused, so no file lands outside shared_prefs.
    if (name.empty() || name.find('/') != std::string::npos)
      throw AndroidJavaException("java.lang.IllegalArgumentException: File " + name + " contains a path separator");
    auto& store = stores_[name];
    if (!store) {
      const std::filesystem::path file = directory_.sharedPrefs() / (name + ".xml");
      store = std::make_shared<PreferenceStore>(file, [this, file](const std::string& problem) {
        problems_.push_back("Cannot read " + Relative(file) + ": " + problem);
        engine_.console().LogWarning("[Host] " + problems_.back());
        Record("preferencesProblem", {{"file", Relative(file)}, {"problem", problem}});
      });
    }
    store->Refresh();
    return store;
  }

  std::vector<std::filesystem::path> telemetryFiles() const { return streams_.files(); }
  const DataDirectory& directory() const { return directory_; }
  int receiverFailures() const { return receiverFailures_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void Require(const char* method) const {
    if (options_.missingMethods.contains(method))
      throw AndroidJavaException(fmt::format("java.lang.NoSuchMethodError: no non-static method \"{}\"", method));
  }

  // The recorder's own log line names only the failure's type; the path and the system's reason
  // go to the events file and the run's summary.
  void TelemetryProblem(std::string_view what, const TelemetryFileError& e, boost::json::object fields) {
    problems_.push_back(fmt::format("telemetry {}: {}", what, e.what()));
    fields["problem"] = e.what();
    Record("telemetryProblem", fields);
  }

  void Notification(const char* method) {
    Require(method);
    Record(method);
  }

  void Record(std::string_view event, const boost::json::object& fields = {}) {
    try {
      events_.Append(event, fields);
    } catch (const std::system_error& e) {
      throw AndroidJavaException(std::string("java.io.IOException: ") + e.what());
    }
  }

  std::string Relative(const std::filesystem::path& file) const {
    return file.lexically_relative(directory_.root()).string();
  }

  void Perform(const HostAction& action) {
    using Kind = HostAction::Kind;
    switch (action.kind) {
      case Kind::RequestReview:
        reviewRequested_ = true;
        Record("reviewRequested");
        break;
      case Kind::ShowTrainingSummary: SendSummaryMessage(); break;
      case Kind::SessionVideoUrl:
        sessionVideoUrl_ = action.url;
        Record("sessionVideoUrl", {{"url", action.url ? boost::json::value(*action.url) : nullptr}});
        break;
      case Kind::StopTelemetry:
        streams_.Stop(action.handle);
        Record("stopTelemetry", {{"handle", action.handle}});
        break;
      case Kind::SetPreference: {
        PreferenceStore::Edit edit;
        edit.changes.emplace(action.key, action.value);
        const bool written = Store(action.file)->Commit(edit);
        Record("setPreference", {{"file", action.file}, {"key", action.key}, {"written", written}});
        break;
      }
      case Kind::Pause:
        Record("pause");
        engine_.SetPaused(true);
        break;
      case Kind::Resume:
        Record("resume");
        engine_.SetPaused(false);
        break;
    }
  }

  void SendSummaryMessage() {
    if (!reviewTarget_) {
      Record("showTrainingSummary", {{"delivered", false}, {"why", "no review target registered"}});
      return;
    }
    const char* result = "delivered";
    try {
      switch (android::SendHostMessage(engine_.scene(), *reviewTarget_, "ShowTrainingSummary", "")) {
        case android::HostMessageResult::Delivered: break;
        case android::HostMessageResult::NoSuchObject: result = "no active object of that name"; break;
        case android::HostMessageResult::NoReceiver: result = "no component answers ShowTrainingSummary"; break;
      }
    } catch (const std::exception& e) {
      ++receiverFailures_;
      result = "the receiver failed";
      engine_.console().LogError(fmt::format("[Host] ShowTrainingSummary on {} failed: {}", *reviewTarget_, e.what()));
    }
    Record("showTrainingSummary", {{"target", *reviewTarget_}, {"result", result}});
  }

  vorn::Engine& engine_;
  DataDirectory directory_;
  const android::DeviceClock& clock_;
  DesktopHostOptions options_;
  HostTimeline timeline_;
  EventsFile events_;
  std::weak_ptr<Core> self_;
  std::optional<std::string> reviewTarget_;
  bool reviewRequested_ = false;
  std::optional<std::string> sessionVideoUrl_;
  std::map<std::string, std::shared_ptr<PreferenceStore>> stores_;
  TelemetryStreams streams_;
  int receiverFailures_ = 0;
  std::vector<std::string> problems_;
  std::set<std::int64_t> unwritableStreams_;  // reported once each
};

DesktopHost::DesktopHost(vorn::Engine& engine, const DataDirectory& directory, const android::DeviceClock& clock,
                         DesktopHostOptions options, const xr::simulated::InputScript* script)
    : engine_(engine),
      core_(std::make_shared<Core>(engine, directory, clock, std::move(options),
                                   script ? ReadHostActions(*script) : std::vector<HostAction>{})),
      storage_(CreateDataDirectoryStorage(directory, core_->getPackageName())) {
  core_->Start(core_);
  engine_.AddFrameStartWork(*core_);
}

DesktopHost::~DesktopHost() { engine_.RemoveFrameStartWork(*core_); }

android::JavaBridge& DesktopHost::bridge() { return *core_; }
android::DeviceStorage& DesktopHost::storage() { return *storage_; }
std::vector<std::filesystem::path> DesktopHost::telemetryFiles() const { return core_->telemetryFiles(); }
long DesktopHost::openReferences() const { return core_.use_count() - 1; }
int DesktopHost::receiverFailures() const { return core_->receiverFailures(); }
const std::vector<std::string>& DesktopHost::problems() const { return core_->problems(); }
const DataDirectory& DesktopHost::directory() const { return core_->directory(); }

DesktopHostServices ProvideHostServices(vorn::Services& services, DesktopHost& host) {
  return {services.Provide<android::JavaBridge>(host.bridge()), services.Provide<android::DeviceStorage>(host.storage())};
}

}  // namespace desktop
