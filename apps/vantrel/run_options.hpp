#pragma once
// Command-line texts of a scene run turned into what the run needs. Each throws OptionError
// with a message that names the option.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "android/intent.hpp"
#include "desktop/host/shared_prefs_file.hpp"
#include "vorn/scene_file/scene_file.hpp"

namespace vantrel::app {

class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A name ("demo") is assets/scenes/NAME.json of the source tree; a path is taken as is.
std::filesystem::path ResolveScenePath(std::string_view scene, const std::filesystem::path& sourceDir);
// An input script the same way, under assets/input/.
std::filesystem::path ResolveInputPath(std::string_view script, const std::filesystem::path& sourceDir);

// --extra NAME=VALUE: an integer VALUE is a long extra, anything else a string extra.
void AddLaunchExtra(android::Intent& intent, std::string_view text);

// --pref FILE.KEY=VALUE: true/false is a boolean, a 32-bit integer an int, anything else a string.
// --pref FILE.KEY:TYPE=VALUE gives the type (string, boolean or bool, int, long, float) and
// refuses a value that does not fit it.
struct PreferenceSetting {
  std::string file;
  std::string key;
  desktop::PreferenceValue value;
};
PreferenceSetting ParsePreferenceSetting(std::string_view text);

// --review-report FILE: one that cannot be read is a bad option (OptionError). What does not fit
// in one that can is returned, one line per problem: the summary then shows what is sound of
// it, or the default report.
std::vector<std::string> CheckReviewReport(const std::filesystem::path& file);

// --set Type.Field=VALUE: VALUE is read as JSON when it is JSON (numbers, true, [1, 2, 3],
// "quoted"), else taken as a string.
vorn::SceneOverride ParseFieldOverride(std::string_view text);

// --relay ws://HOST:PORT/PATH: the Host, Port (80 when left out) and Path of every relay
// client of the scene.
inline constexpr std::string_view kRelayClientType = "VantrelVornWebSocketClient";
vorn::SceneOverride ParseRelayOverride(std::string_view url);

}  // namespace vantrel::app
