#pragma once
// The two halves of `vantrel relay`: the simulator (relay_serve.cpp) and the probe
// (relay_probe.cpp). relay.cpp puts them under one subcommand.
#include <CLI/CLI.hpp>

namespace vantrel::app {

void AddRelayServeCommand(CLI::App& relay, int& exitCode);
void AddRelayProbeCommand(CLI::App& relay, int& exitCode);

}  // namespace vantrel::app
