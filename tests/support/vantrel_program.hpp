#pragma once
// Runs the built vantrel program the way a person would, for tests of whole commands.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vantrel::testing {

struct ProgramOutcome {
  int exitCode = -1;   // -1 when the program did not exit normally
  std::string output;  // standard output, and standard error unless it was redirected
};

// `arguments` are shell words after the program name (they may redirect streams themselves);
// `environment` is prepended as NAME=VALUE words.
inline ProgramOutcome RunVantrel(const std::string& arguments, const std::string& environment = "",
                                 bool mergeStandardError = true) {
  std::string command = environment.empty() ? std::string() : environment + " ";
  command += std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel " + arguments;
  if (mergeStandardError) command += " 2>&1";
  ProgramOutcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace vantrel::testing
