#pragma once
// Each subcommand lives in commands/<name>.cpp and registers itself with a static
// CommandRegistration; main() builds the command line from the registrations in name order.
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace vantrel::app {

// Exit codes of the vantrel program.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,         // the command could not do its job (a file it cannot open, ...)
  kExitBadOptions = 2,      // the command line is wrong
  kExitSceneLoadFailed = 3, // a scene file did not load
  kExitComponentCrashed = 4, // a component threw out of a lifecycle step
  kExitInterrupted = 130     // stopped by Ctrl-C (after a clean shutdown)
};

// Called once while the command line is built; `parent` is the root app. The setup adds its
// subcommand and sets a callback that stores the exit code in `exitCode`.
using CommandSetup = std::function<void(CLI::App& parent, int& exitCode)>;

struct CommandRegistration {
  CommandRegistration(std::string name, CommandSetup setup);
};

struct RegisteredCommand {
  std::string name;
  CommandSetup setup;
};
std::vector<RegisteredCommand>& RegisteredCommands();

}  // namespace vantrel::app
