// `vantrel run SCENE`: loads a scene file and runs it headless with the simulated headset and
// the desktop host, at a fixed rate or in real time, then says where its outputs are.
#include <fmt/format.h>

#include "android/host_activity.hpp"
#include "command.hpp"
#include "commands/language_option.hpp"
#include "render_options.hpp"
#include "run_options.hpp"
#include "scene_run.hpp"
#include "session_review_report.hpp"
#include "training_sample.hpp"

namespace vantrel::app {
namespace {

struct RunCommandOptions {
  std::string scene;
  std::string input;
  std::string dataDir;
  std::vector<std::string> extras;
  std::vector<std::string> sets;
  std::string relay;
  std::string reviewReport;
  std::string sessionVideo;
  std::string projection;
  std::vector<std::string> missing;
  bool noTelemetry = false;
  bool noProgress = false;
  SceneRunOptions run;
  RenderOptions render;
};

// A picture asked for after the run's last frame would never be taken.
void CheckScreenshotTimes(const RunCommandOptions& o) {
  const SceneRunOptions& run = o.run;
  const bool realTime = run.realTime || o.render.window;  // a frame limit then gives no end time
  for (double at : o.render.screenshotAt) {
    if (run.seconds > 0 && at >= run.seconds)
      throw OptionError(fmt::format("--screenshot-at {}: the run ends before that (--seconds {})", at, run.seconds));
    if (run.frames > 0 && !realTime && at > static_cast<double>(run.frames - 1) / run.rate)
      throw OptionError(fmt::format("--screenshot-at {}: the run ends before that (--frames {} at {} Hz)", at,
                                    run.frames, run.rate));
  }
}

int RunScene(RunCommandOptions& o) {
  const std::filesystem::path source = VANTREL_SOURCE_DIR;
  SceneRunOptions& run = o.run;
  try {
    run.scene = ResolveScenePath(o.scene, source);
    if (!o.input.empty()) run.input = ResolveInputPath(o.input, source);
    run.dataDir = o.dataDir;
    CheckScreenshotTimes(o);
    for (const auto& extra : o.extras) AddLaunchExtra(run.host.launchIntent, extra);
    for (const auto& set : o.sets) run.load.overrides.push_back(ParseFieldOverride(set));
    if (!o.relay.empty()) run.load.overrides.push_back(ParseRelayOverride(o.relay));
    // Checked now: a report found wanting only at the summary would leave the person there.
    if (!o.reviewReport.empty())
      for (const std::string& problem : CheckReviewReport(o.reviewReport))
        fmt::print(stderr, "run: --review-report {}: {}\n", o.reviewReport, problem);
  } catch (const OptionError& e) {
    fmt::print(stderr, "run: {}\n", e.what());
    return kExitBadOptions;
  }
  if (o.reviewReport.empty()) {
    run.host.reviewReport = ShippedReviewReport(source / "assets" / "host", run.host.uiLanguage);
    run.host.reviewReportBuilder = SessionReviewReportBuilder(source / "assets" / "host", run.host.uiLanguage);
  } else {
    run.host.reviewReport = o.reviewReport;
  }
  if (!o.sessionVideo.empty()) run.host.sessionVideoUrl = o.sessionVideo;
  run.host.missingMethods.insert(o.missing.begin(), o.missing.end());
  run.host.telemetry = !o.noTelemetry;
  run.progress = !o.noProgress;
  if (o.render.window) run.realTime = run.sound = true;

  SceneRun scene(run);
  if (int code = scene.Start(); code != kExitOk) return code;
  std::unique_ptr<RunRenderer> renderer;
  if (int code = AttachRenderer(scene, run.scene.stem().string(), o.render, renderer); code != kExitOk) return code;
  if (int code = scene.Prepare(); code != kExitOk) return code;  // the preferences are written from here on
  // The scene and its --set options are checked before the movie is put in place and said: the
  // training looks for its movie only when it starts.
  if (int code = scene.Load(); code != kExitOk) return code;
  if (!o.projection.empty()) {
    try {
      WriteTrainingProjection(scene.dataDirectory(), o.projection);
    } catch (const std::exception& e) {
      fmt::print(stderr, "run: --projection {}: {}\n", o.projection, e.what());
      return kExitFailure;
    }
  }
  if (run.scene.stem() == "training") {
    try {
      if (const std::string said = InstallTrainingSample(scene.dataDirectory(), run.host.packageName); !said.empty())
        fmt::print(stderr, "{}\n", said);
    } catch (const std::exception& e) {
      fmt::print(stderr, "run: cannot use the data directory {}: {}\n", scene.dataDirectory().string(), e.what());
      return kExitFailure;
    }
  }
  const int code = scene.Run(AfterFrameHook(renderer.get()));
  renderer.reset();  // its last pictures are written before the outputs are listed
  scene.PrintOutputs();
  return code;
}

const CommandRegistration registration("run", [](CLI::App& parent, int& exitCode) {
  static RunCommandOptions o;
  auto* cmd = parent.add_subcommand("run", "Load a scene file and run it headless with the simulated headset and the desktop host");
  cmd->add_option("scene", o.scene, "A scene name (assets/scenes/NAME.json) or the path of a scene file")->required();
  cmd->add_option("--seconds", o.run.seconds, "Stop after this many seconds of run time (default: when the scene ends)")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--frames", o.run.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cmd->add_option("--rate", o.run.rate, "Frames per second (1 to 1000)")->capture_default_str()->check(CLI::Range(1.0, 1000.0));
  cmd->add_flag("--real-time", o.run.realTime, "Pace the frames against the wall clock instead of running them as fast as possible");
  cmd->add_option("--input", o.input, "Input script driving the simulated headset: a name (assets/input/NAME.json) or a path");
  cmd->add_option("--data-dir", o.dataDir, "The desktop host's data directory, where everything the run writes goes (default: $XDG_DATA_HOME/vantrel, else ~/.local/share/vantrel)");
  cmd->add_option("--extra", o.extras, "Launch-intent extra NAME=VALUE; an integer VALUE is a long extra (repeatable)");
  cmd->add_option("--session-seconds", o.run.sessionSeconds,
                  "Session length: sets vantrel_session_deadline_elapsed_ms that many seconds after the start")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--session-started-ago", o.run.sessionStartedAgo,
                  "Sets vantrel_session_started_ms to that many seconds before the start")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--language", o.run.host.uiLanguage, "The host's interface language (getUiLanguage)")
      ->capture_default_str()
      ->check(InterfaceLanguage());
  cmd->add_option("--pref", o.run.preferences,
                  "Shared preference FILE.KEY=VALUE written before the start; true/false and integers keep their type; "
                  "FILE.KEY:TYPE=VALUE gives it (string, boolean, int, long, float) (repeatable)");
  cmd->add_option("--projection", o.projection,
                  "The movie format the training asks for its movie: stored as pico_movie \"projection:\" + the movie's path")
      ->check(CLI::IsMember({"auto", "flat", "flat_sbs", "flat_tb", "180", "180_sbs", "180_tb", "360", "360_sbs", "360_tb"}));
  cmd->add_option("--review-report", o.reviewReport, "Training report file for beginTrainingReview (default: built from the session in the wording of assets/host/training_report_LANG.json)");
  cmd->add_option("--review-at", o.run.host.reviewRequestAfterSeconds, "The host requests the training review this many seconds after the start")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--session-video", o.sessionVideo, "The session video address the host gives (getSessionVideoUrl)");
  cmd->add_option("--package", o.run.host.packageName, "The host's package name")->capture_default_str();
  cmd->add_option("--host-missing", o.missing, "A host method the host lacks: calls to it fail as through the Java bridge (repeatable)")
      ->check(CLI::IsMember(std::vector<std::string>(android::kHostMethodNames.begin(), android::kHostMethodNames.end())));
  cmd->add_flag("--no-telemetry", o.noTelemetry, "The host opens no telemetry streams (openPicoTelemetry answers 0)");
  cmd->add_flag("--no-host", o.run.noHost, "Run without an Android host: every host call fails");
  cmd->add_option("--set", o.sets, "Set a field of every component of a type before the scene starts: Type.Field=VALUE (repeatable)");
  cmd->add_option("--relay", o.relay, "Point every relay client of the scene at ws://HOST:PORT/PATH");
  cmd->add_flag("--no-progress", o.noProgress, "No progress line on the terminal");
  AddRenderOptions(*cmd, o.render);
  cmd->footer(fmt::format("Exit codes: {} clean end, {} cannot run (unwritable data directory, ...), {} bad options or input "
                          "script, {} the scene did not load, {} a component failed, {} interrupted.",
                          int(kExitOk), int(kExitFailure), int(kExitBadOptions), int(kExitSceneLoadFailed),
                          int(kExitComponentCrashed), int(kExitInterrupted)));
  cmd->callback([&exitCode] { exitCode = RunScene(o); });
});

}  // namespace
}  // namespace vantrel::app
