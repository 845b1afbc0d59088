// `vantrel session`: the main job. Runs a small built-in scene headless for a few seconds and
// reports what happened.
#include <fmt/format.h>

#include "command.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/frame_driver.hpp"

namespace vantrel::app {
namespace {

class Spinner final : public vorn::Component {
 public:
  int updates = 0;

 protected:
  void Start() override { engine().console().Log("spinner started"); }
  void Update() override {
    ++updates;
    node().SetLocalRotation(node().localRotation() * vorn::math::Euler(0, 90.0f * engine().time().deltaTime(), 0));
  }
};

int RunSession(double seconds, double rate) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::StderrSink sink;
  engine.console().AddSink(&sink);
  vorn::Scene& scene = engine.NewScene("builtin");
  vorn::Node& node = scene.CreateNode("Spinner");
  Spinner& spinner = node.AddComponent<Spinner>();
  vorn::FixedStepDriver driver(engine, clock, rate);
  const long long frames = driver.Run(vorn::RunLimits::Seconds(seconds));
  fmt::print("session: built-in scene ran {} frames ({} s at {} Hz); spinner updated {} times, heading {:.1f} deg\n",
             frames, seconds, rate, spinner.updates, node.eulerAngles().y);
  engine.console().RemoveSink(&sink);
  return kExitOk;
}

const CommandRegistration registration("session", [](CLI::App& parent, int& exitCode) {
  auto* cmd = parent.add_subcommand("session", "Run the main job: a live session, headless");
  static double seconds = 3;
  static double rate = 75;
  cmd->add_option("--seconds", seconds, "Length of the session in seconds")->capture_default_str()->check(CLI::NonNegativeNumber);
  cmd->add_option("--rate", rate, "Frames per second")->capture_default_str()->check(CLI::PositiveNumber);
  cmd->callback([&exitCode] { exitCode = RunSession(seconds, rate); });
});

}  // namespace
}  // namespace vantrel::app
