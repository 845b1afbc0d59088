#pragma once
// The system's access to the Android host activity: fetched through the Java bridge for each
// use and released when the reference goes out of scope. Every call here throws
// android::AndroidJavaException where the bridge would fail, above all when there is no host
// at all; callers catch it or not as their own rules say.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "android/host_activity.hpp"
#include "android/java_exception.hpp"

namespace vorn {
class Engine;
}

namespace vantrel::host {

// Launch-intent extras, 64-bit, default 0.
inline constexpr std::string_view kSessionStartedMsExtra = "vantrel_session_started_ms";
inline constexpr std::string_view kSessionDeadlineElapsedMsExtra = "vantrel_session_deadline_elapsed_ms";

// Preference files written by the host, and the scenes' own layout file.
inline constexpr std::string_view kPresentationPreferences = "pico_presentation";
inline constexpr std::string_view kMoviePreferences = "pico_movie";
inline constexpr std::string_view kLayoutPreferences = "pico_vr_layout_v1";

// One use of the host activity; dropping it releases the reference.
using ActivityRef = std::shared_ptr<android::HostActivity>;

ActivityRef FetchActivity(vorn::Engine& engine);

// getIntent() + getLongExtra(name, defaultValue), releasing the activity afterwards.
std::int64_t LaunchIntentLongExtra(vorn::Engine& engine, std::string_view name, std::int64_t defaultValue);
// getSharedPreferences(name, 0).
std::unique_ptr<android::SharedPreferences> SharedPreferences(vorn::Engine& engine, std::string_view name);

// Static Android calls through the bridge.
std::int64_t CurrentTimeMillis(vorn::Engine& engine);
std::int64_t ElapsedRealtime(vorn::Engine& engine);
// android.os.Process.killProcess(android.os.Process.myPid()).
void KillOwnProcess(vorn::Engine& engine);

}  // namespace vantrel::host
