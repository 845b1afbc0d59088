// `vantrel relay`: a relay simulator to run scenes against, and a probe to look at a relay.
#include "command.hpp"
#include "relay_commands.hpp"

namespace vantrel::app {
namespace {

const CommandRegistration registration("relay", [](CLI::App& parent, int& exitCode) {
  auto* relay = parent.add_subcommand("relay", "Run a simulated signal relay, or look at a relay");
  relay->require_subcommand(1);
  AddRelayServeCommand(*relay, exitCode);
  AddRelayProbeCommand(*relay, exitCode);
});

}  // namespace
}  // namespace vantrel::app
