#include <algorithm>
#include <cstdio>

#include "command.hpp"

namespace vantrel::app {

std::vector<RegisteredCommand>& RegisteredCommands() {
  static std::vector<RegisteredCommand> commands;
  return commands;
}

CommandRegistration::CommandRegistration(std::string name, CommandSetup setup) {
  RegisteredCommands().push_back({std::move(name), std::move(setup)});
}

}  // namespace vantrel::app

int main(int argc, char** argv) {
  using namespace vantrel::app;
  CLI::App app{"vantrel: the Vantrel VR core on a desktop machine (scenes, relay tools, media and text checks)"};
  app.require_subcommand(1);
  int exitCode = kExitOk;
  auto commands = RegisteredCommands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& command : commands) command.setup(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitBadOptions;
  }
  return exitCode;
}
