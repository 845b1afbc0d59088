#pragma once
// One run of a scene file on this machine: the engine with its clocks, the simulated headset,
// the desktop host under a data directory, every registered component, the scene (with its
// command-line overrides), then frames at a fixed rate (or paced in real time) until a limit,
// the scene's own end, an interrupt or a component failure.
//
// Steps, in order: Start (engine and clocks); then, optionally, attach a renderer to engine()
// and give the headset another input with UseInput; Prepare (headset, data directory, host,
// components); Load; Run; PrintOutputs.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "android/device_clock.hpp"
#include "desktop/host/desktop_host.hpp"
#include "relay_session_recording.hpp"
#include "vorn/audio/silent_audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "xr/headset.hpp"
#include "xr/simulated/input_script.hpp"

namespace vantrel::app {

struct SceneRunOptions {
  std::filesystem::path scene;
  double seconds = 0;     // 0: no time limit
  long long frames = 0;   // 0: no frame limit
  double rate = 75;
  bool realTime = false;
  std::filesystem::path input;    // empty: no input script
  std::filesystem::path dataDir;  // empty: the default data directory
  bool noHost = false;
  desktop::DesktopHostOptions host;
  std::optional<double> sessionSeconds;     // sets the deadline extra from the since-boot clock
  std::optional<double> sessionStartedAgo;  // sets the session start extra from the wall clock
  std::vector<std::string> preferences;     // FILE.KEY=VALUE, written before the scene loads
  vorn::SceneLoadOptions load;
  bool progress = true;  // the one-line status, on a terminal only
  // Through the machine's sound device when it has one (window runs); otherwise, and always
  // without it, the silent output that keeps a record of what played.
  bool sound = false;
};

// A part of the progress line for each component of a type name ("relay connected").
using RunStatusSource = std::function<std::string(const vorn::Component&)>;
std::map<std::string, RunStatusSource, std::less<>>& RunStatusSources();

class SceneRun {
 public:
  explicit SceneRun(SceneRunOptions options);
  ~SceneRun();
  SceneRun(const SceneRun&) = delete;
  SceneRun& operator=(const SceneRun&) = delete;

  // Each step returns an exit code of command.hpp; kExitOk means go on.
  int Start();
  // In place of the input script (the window's mouse and keys, say); before Prepare.
  void UseInput(std::unique_ptr<xr::simulated::InputSource> input) { input_ = std::move(input); }
  int Prepare();
  int Load();
  // `afterFrame` (optional) runs after every frame; returning false ends the run, as closing
  // a window does.
  int Run(const std::function<bool()>& afterFrame = {});
  // Where the outputs of the run are, on standard output.
  void PrintOutputs() const;

  vorn::Engine& engine() { return *engine_; }
  // Where the run writes (the data directory), known from Start on.
  std::filesystem::path dataDirectory() const;

 private:
  class Sink;
  bool Failed() const;
  void SnapshotDataDirectory();
  std::vector<std::string> WrittenFiles() const;
  std::string StatusLine() const;
  std::string ComponentStatus() const;

  std::string SoundSummary() const;

  SceneRunOptions options_;
  std::unique_ptr<vorn::ManualClock> manualClock_;
  vorn::SteadyClock steadyClock_;  // a real-time run's clock
  // Before the engine: the engine's components stop their voices on it as they end.
  std::unique_ptr<vorn::AudioOutput> audio_;
  vorn::SilentAudioOutput* silentAudio_ = nullptr;  // audio_, when it is the silent one
  std::unique_ptr<vorn::Engine> engine_;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<android::DeviceClock> deviceClock_;
  std::optional<xr::simulated::InputScript> script_;
  std::unique_ptr<xr::simulated::InputSource> input_;
  std::unique_ptr<xr::Headset> headset_;
  std::optional<desktop::DataDirectory> dataDirectory_;
  std::unique_ptr<android::DeviceStorage> storage_;  // without a host
  std::unique_ptr<desktop::DesktopHost> host_;
  vorn::ComponentRegistry registry_;
  vorn::SceneFileIndex index_;
  RelaySessionRecording relayRecording_;  // what the scene's relay clients received
  // The data directory's files before the run, to tell what the run wrote.
  std::map<std::filesystem::path, std::pair<std::filesystem::file_time_type, std::uintmax_t>> before_;
  long long frames_ = 0;
  std::string endedBy_;
  std::string lastStatus_;  // the components' status at the last frame
  // Last, so that they are withdrawn before what they provide goes.
  std::vector<vorn::ServiceRegistration> services_;
  desktop::DesktopHostServices hostServices_;
};

}  // namespace vantrel::app
