#pragma once
// The "host" entries of an input script: what the host application does during a run.
//   {"at": 12, "event": "requestReview"}                 isTrainingReviewRequested turns true
//   {"at": 12, "event": "showTrainingSummary"}           ShowTrainingSummary to the review target
//   {"at": 3, "event": "sessionVideoUrl", "url": "..."}  getSessionVideoUrl (null for none)
//   {"at": 9, "event": "stopTelemetry", "handle": 1}     isPicoTelemetryRunning turns false (all without a handle)
//   {"at": 5, "event": "setPreference", "file": "pico_vr_layout_v1", "key": "_revision", "value": "2"}
//                                                        optional "type": string, boolean, int, long, float
//   {"at": 7, "event": "pause"}, {"at": 8, "event": "resume"}   the application is paused / resumed
#include <optional>
#include <string>
#include <vector>

#include "desktop/host/shared_prefs_file.hpp"
#include "xr/simulated/input_script.hpp"

namespace desktop {

struct HostAction {
  enum class Kind { RequestReview, ShowTrainingSummary, SessionVideoUrl, StopTelemetry, SetPreference, Pause, Resume };
  double at = 0;
  xr::simulated::TimeUnit unit = xr::simulated::TimeUnit::Seconds;
  Kind kind = Kind::RequestReview;
  std::optional<std::string> url;
  std::int64_t handle = 0;  // 0: every stream
  std::string file;
  std::string key;
  PreferenceValue value;
};

// Throws HostScriptError (desktop_host.hpp) naming the script and the entry.
std::vector<HostAction> ReadHostActions(const xr::simulated::InputScript& script);

}  // namespace desktop
