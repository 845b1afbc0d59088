#include "scene_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>

#include <fmt/format.h>

#include "android/clocks/device_clocks.hpp"
#include "command.hpp"
#include "component_catalog.hpp"
#include "desktop/audio/sdl_audio_output.hpp"
#include "desktop/host/preference_store.hpp"
#include "host/host_activity.hpp"
#include "relay/web_socket_client.hpp"
#include "resource_roots.hpp"
#include "run_options.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/frame_driver.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::app {
namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

std::map<std::string, RunStatusSource, std::less<>>& RunStatusSources() {
  static std::map<std::string, RunStatusSource, std::less<>> sources = {
      {std::string(kRelayClientType),
       [](const vorn::Component& component) {
         const auto& relay = static_cast<const VantrelVornWebSocketClient&>(component);
         return fmt::format("relay {} {} ({} messages)", relay.ConnectionStatus(), relay.Endpoint(),
                            relay.ReceivedUpdateCount());
       }},
  };
  return sources;
}

// Console lines on stderr; on a terminal the progress line is wiped before a line and drawn
// again after, so the two never mix.
class SceneRun::Sink final : public vorn::ConsoleSink {
 public:
  explicit Sink(bool terminal) : terminal_(terminal) {}
  void Write(vorn::LogLevel level, std::string_view message) override {
    Clear();
    lines_.Write(level, message);
  }
  void Progress(const std::string& line) {
    if (!terminal_) return;
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    shown_ = false;
  }
  bool terminal() const { return terminal_; }

 private:
  vorn::StderrSink lines_;
  bool terminal_;
  bool shown_ = false;
};

SceneRun::SceneRun(SceneRunOptions options) : options_(std::move(options)) {}

SceneRun::~SceneRun() {
  if (!engine_) return;
  // Components end while the platform they use is still there.
  if (!engine_->quitRequested()) engine_->Quit(0);
  pico::PicoLocalization::Detach(*engine_);
  if (sink_) engine_->console().RemoveSink(sink_.get());
}

std::filesystem::path SceneRun::dataDirectory() const {
  return options_.dataDir.empty() ? desktop::DataDirectory::DefaultRoot() : options_.dataDir;
}

int SceneRun::Start() {
  if (!options_.realTime) manualClock_ = std::make_unique<vorn::ManualClock>();
  const vorn::Clock& clock = manualClock_ ? static_cast<const vorn::Clock&>(*manualClock_) : steadyClock_;
  if (options_.sound) {
    std::string error;
    audio_ = desktop::OpenSdlAudioOutput(error);
    if (!audio_) fmt::print(stderr, "run: {}; the sound plays silently\n", error);
  }
  if (!audio_) {
    auto silent = std::make_unique<vorn::SilentAudioOutput>(clock);
    silentAudio_ = silent.get();
    audio_ = std::move(silent);
  }
  engine_ = std::make_unique<vorn::Engine>(&clock, ResourceRoots());
  // On the fixed clock the movie decoder is waited for, so the run does not depend on the machine.
  engine_->SetLockstep(manualClock_ != nullptr);
  services_.push_back(engine_->services().Provide<vorn::AudioOutput>(*audio_));
  // The interface language's catalogue and fonts come from this run's resources.
  pico::PicoLocalization::Attach(*engine_);
  sink_ = std::make_unique<Sink>(options_.progress && ::isatty(STDERR_FILENO));
  engine_->console().AddSink(sink_.get());

  // A fixed-step run keeps wall and boot time in step with its frames, starting from now.
  deviceClock_ = android::CreateSystemDeviceClock();
  if (manualClock_)
    deviceClock_ = android::CreateEngineDeviceClock(*manualClock_, deviceClock_->CurrentTimeMillis(),
                                                    deviceClock_->ElapsedRealtime());
  services_.push_back(engine_->services().Provide<android::DeviceClock>(*deviceClock_));
  return kExitOk;
}

int SceneRun::Prepare() {
  try {
    script_ = options_.input.empty() ? xr::simulated::InputScript{} : xr::simulated::LoadInputScript(options_.input);
  } catch (const xr::simulated::InputScriptError& e) {
    fmt::print(stderr, "run: {}\n", e.what());
    return kExitBadOptions;
  }
  if (!input_) input_ = xr::simulated::CreateScriptInput(*script_);
  headset_ = xr::simulated::CreateSimulatedHeadset(*engine_, std::move(input_));
  services_.push_back(engine_->services().Provide<xr::Headset>(*headset_));

  const std::filesystem::path dataDir = dataDirectory();
  try {
    dataDirectory_.emplace(dataDir);
    SnapshotDataDirectory();
    for (const std::string& text : options_.preferences) {
      const PreferenceSetting setting = ParsePreferenceSetting(text);
      desktop::PreferenceStore store(dataDirectory_->sharedPrefs() / (setting.file + ".xml"), nullptr);
      store.Refresh();
      desktop::PreferenceStore::Edit edit;
      edit.changes.emplace(setting.key, setting.value);
      std::string error;
      if (!store.Commit(edit, &error)) {
        fmt::print(stderr, "run: --pref {}: {}\n", text, error);
        return kExitFailure;
      }
    }
  } catch (const OptionError& e) {
    fmt::print(stderr, "run: {}\n", e.what());
    return kExitBadOptions;
  } catch (const std::filesystem::filesystem_error& e) {
    fmt::print(stderr, "run: cannot use the data directory {}: {}\n", dataDir.string(), e.what());
    return kExitFailure;
  }

  if (options_.noHost) {
    storage_ = desktop::CreateDataDirectoryStorage(*dataDirectory_, options_.host.packageName);
    services_.push_back(engine_->services().Provide<android::DeviceStorage>(*storage_));
  } else {
    desktop::DesktopHostOptions host = options_.host;
    if (options_.sessionSeconds)
      host.launchIntent.putExtra(std::string(host::kSessionDeadlineElapsedMsExtra),
                                 deviceClock_->ElapsedRealtime() + static_cast<std::int64_t>(*options_.sessionSeconds * 1000));
    if (options_.sessionStartedAgo)
      host.launchIntent.putExtra(std::string(host::kSessionStartedMsExtra),
                                 deviceClock_->CurrentTimeMillis() - static_cast<std::int64_t>(*options_.sessionStartedAgo * 1000));
    try {
      host_ = std::make_unique<desktop::DesktopHost>(*engine_, *dataDirectory_, *deviceClock_, std::move(host), &*script_);
    } catch (const desktop::HostScriptError& e) {
      fmt::print(stderr, "run: {}\n", e.what());
      return kExitBadOptions;
    } catch (const std::system_error& e) {
      fmt::print(stderr, "run: {}\n", e.what());
      return kExitFailure;
    }
    hostServices_ = desktop::ProvideHostServices(engine_->services(), *host_);
  }
  RegisterAllComponents(registry_);
  return kExitOk;
}

int SceneRun::Load() {
  try {
    vorn::LoadSceneFile(*engine_, registry_, options_.scene, options_.load, &index_);
  } catch (const vorn::SceneFileError& e) {
    fmt::print(stderr, "run: scene did not load: {}\n", e.what());
    return kExitSceneLoadFailed;
  } catch (const vorn::SceneOverrideError& e) {
    fmt::print(stderr, "run: {}\n", e.what());
    return kExitBadOptions;
  }
  relayRecording_.Attach(*engine_, dataDirectory_->root(), *deviceClock_);
  return kExitOk;
}

bool SceneRun::Failed() const {
  return engine_->componentFailures() > 0 || (host_ && host_->receiverFailures() > 0);
}

std::string SceneRun::ComponentStatus() const {
  std::string status;
  for (const auto& [typeName, component] : index_) {
    auto source = RunStatusSources().find(typeName);
    if (source == RunStatusSources().end() || !component) continue;
    status += (status.empty() ? "" : "  ") + source->second(*component);
  }
  return status;
}

std::string SceneRun::StatusLine() const {
  const std::string components = ComponentStatus();
  return fmt::format("{:.1f} s  {} frames{}{}", engine_->time().unscaledTimeAsDouble(), frames_,
                     components.empty() ? "" : "  ", components);
}

int SceneRun::Run(const std::function<bool()>& afterFrameHook) {
  interrupted = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);
  auto lastDrawn = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // The components' status is taken while they still exist.
  const auto stop = [&](int exitCode) {
    lastStatus_ = ComponentStatus();
    engine_->Quit(exitCode);
  };
  const auto afterFrame = [&] {
    ++frames_;
    relayRecording_.AfterFrame();
    if (interrupted && !engine_->quitRequested()) {
      endedBy_ = "an interrupt";
      stop(kExitInterrupted);
    } else if (afterFrameHook && !afterFrameHook() && !engine_->quitRequested()) {
      endedBy_ = "its window";
      stop(0);
    }
    const auto now = std::chrono::steady_clock::now();
    if (sink_->terminal() && now - lastDrawn >= std::chrono::milliseconds(200)) {
      lastDrawn = now;
      sink_->Progress(StatusLine());
    }
  };
  const vorn::RunLimits limits{options_.seconds, options_.frames};
  int code = kExitOk;
  try {
    if (manualClock_)
      vorn::FixedStepDriver(*engine_, *manualClock_, options_.rate).Run(limits, afterFrame);
    else
      vorn::RealTimeDriver(*engine_, options_.rate).Run(limits, afterFrame);
    if (engine_->quitRequested()) {
      if (endedBy_.empty()) endedBy_ = fmt::format("the scene (exit code {})", engine_->exitCode());
      code = engine_->exitCode();
    } else {
      endedBy_ = options_.frames > 0 && frames_ >= options_.frames ? "the frame limit" : "the time limit";
      // A clean end: components get their quit and destroy steps, streams their last packets.
      stop(0);
    }
  } catch (const std::exception& e) {
    sink_->Clear();
    fmt::print(stderr, "run: stopped by a failure: {}\n", e.what());
    endedBy_ = "a failure";
    code = kExitComponentCrashed;
  }
  relayRecording_.Close();
  // As on the headset a failing step does not stop the others; the run says so at its end.
  if (Failed() && code == kExitOk) code = kExitComponentCrashed;
  std::signal(SIGINT, previous);
  sink_->Clear();
  return code;
}

namespace {

template <class Visit>
void ForEachFile(const std::filesystem::path& root, Visit&& visit) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    visit(it->path(), std::pair{it->last_write_time(fileError), it->file_size(fileError)});
  }
}

}  // namespace

void SceneRun::SnapshotDataDirectory() {
  ForEachFile(dataDirectory_->root(), [&](const auto& path, const auto& stamp) { before_[path] = stamp; });
}

std::vector<std::string> SceneRun::WrittenFiles() const {
  std::vector<std::string> written;
  ForEachFile(dataDirectory_->root(), [&](const auto& path, const auto& stamp) {
    auto it = before_.find(path);
    if (it == before_.end() || it->second != stamp)
      written.push_back(path.lexically_relative(dataDirectory_->root()).string());
  });
  std::sort(written.begin(), written.end());
  return written;
}

void SceneRun::PrintOutputs() const {
  fmt::print("run: {} ran {} frames ({:.2f} s{}), ended by {}\n", options_.scene.string(), frames_,
             engine_->time().unscaledTimeAsDouble(),
             manualClock_ ? fmt::format(" at {} Hz", options_.rate) : std::string(", real time"), endedBy_);
  if (!lastStatus_.empty()) fmt::print("last status: {}\n", lastStatus_);
  fmt::print("sound: {}\n", SoundSummary());
  const int failures = engine_->componentFailures() + (host_ ? host_->receiverFailures() : 0);
  if (failures > 0) fmt::print("{} component failure{} (see the error lines)\n", failures, failures == 1 ? "" : "s");
  if (host_)
    for (const std::string& problem : host_->problems()) fmt::print("host: {}\n", problem);
  if (!dataDirectory_) return;
  fmt::print("outputs under {}:\n", dataDirectory_->root().string());
  const auto written = WrittenFiles();
  for (const auto& file : written) fmt::print("  {}\n", file);
  if (written.empty()) fmt::print("  (nothing written)\n");
}

std::string SceneRun::SoundSummary() const {
  if (!silentAudio_) return "through the sound device";
  return fmt::format("silent; {} clip{} and {} video sound track{} played", silentAudio_->played().size(),
                     silentAudio_->played().size() == 1 ? "" : "s", silentAudio_->streams().size(),
                     silentAudio_->streams().size() == 1 ? "" : "s");
}

}  // namespace vantrel::app
