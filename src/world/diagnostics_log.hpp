#pragma once
// The world's plain-text diagnostics log: one line per message, "<UTC ISO 8601 time with seven
// fractional digits>Z <message>\n", appended to one file that is opened and closed for every
// line, and echoed to the engine console as "[VantrelVorn] <message>". A failed append leaves
// only a console warning: nothing is retried or buffered, and nothing is thrown.
//
// A copyable value, so that the shutdown sequence can keep writing after the runtime that made
// it has been unloaded with its scene.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace android {
class DeviceClock;
}
namespace vorn {
class Console;
}

namespace vantrel {

class DiagnosticsLog {
 public:
  static constexpr std::string_view kTag = "[VantrelVorn] ";

  DiagnosticsLog() = default;
  // Times come from the device's wall clock when there is one, else from this machine's.
  DiagnosticsLog(vorn::Console& console, const android::DeviceClock* wallClock)
      : console_(&console), wallClock_(wallClock) {}

  // The machine file the lines go to; empty until set, and every append fails until then.
  void SetFile(std::filesystem::path file) { file_ = std::move(file); }
  const std::filesystem::path& file() const { return file_; }

  // Writes nothing before it has a console.
  void Write(std::string_view message) const;

  // "2026-12-17T21:43:37.1234567Z" for a time in 100-nanosecond ticks since the Unix epoch.
  static std::string FormatTimestamp(std::int64_t ticks);
  // Appends `text` to `file`, creating it when missing; throws std::system_error.
  static void AppendToFile(const std::filesystem::path& file, std::string_view text);

 private:
  std::int64_t NowTicks() const;

  vorn::Console* console_ = nullptr;
  const android::DeviceClock* wallClock_ = nullptr;
  std::filesystem::path file_;
};

}  // namespace vantrel
