#pragma once
// Input scripts: a JSON timeline that drives the simulated headset (head and controller poses,
// connections, keys, gaze, pupils, openness, proximity, tracking). docs/platform.md describes
// the format. The "host" entries are kept for the desktop host, which reads them itself.
#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "xr/simulated/input_state.hpp"
#include "xr/simulated/track.hpp"

namespace xr::simulated {

// "FILE: /json/pointer: problem".
class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Times in a script count seconds since the engine started, or frames (the first frame is 0).
enum class TimeUnit { Seconds, Frames };

struct KeyPress {
  double at = 0;
  int hand = 0;
  Button button = Button::Home;
  double hold = 0;  // held until `at + hold`, and for one frame at least
};

struct HostEntry {
  double at = 0;
  boost::json::object fields;  // everything but "at"
  std::string pointer;         // where it is in the file, for messages
};

struct InputScript {
  std::string fileName;  // names the script in messages
  TimeUnit unit = TimeUnit::Seconds;
  Track<vorn::Vector3> headPosition;
  Track<vorn::Quaternion> headRotation;
  std::array<Track<vorn::Vector3>, kHandCount> controllerPosition;
  std::array<Track<vorn::Quaternion>, kHandCount> controllerRotation;
  Track<bool> controllerLink;
  std::array<Track<bool>, kHandCount> connected;
  std::vector<KeyPress> presses;  // in time order
  std::optional<bool> eyeTrackingSupported;
  Track<vorn::Vector3> gazeDirection;
  Track<vorn::Vector3> gazePoint;
  std::array<Track<float>, 2> pupilDilation;
  std::array<Track<float>, 2> openness;
  Track<int> proximity;
  Track<int> trackingState;
  Track<int> sixDofQuality;
  std::vector<HostEntry> host;  // in time order
};

// Throws InputScriptError.
InputScript ParseInputScript(std::string_view json, const std::string& fileName);
InputScript LoadInputScript(const std::filesystem::path& file);

// Plays a script back; presses are held and released frame by frame as the script says.
std::unique_ptr<InputSource> CreateScriptInput(InputScript script);

// The script's time of the current frame: seconds since start, or the frame number.
double ScriptTime(TimeUnit unit, const vorn::Time& time);

}  // namespace xr::simulated
