#include "world/diagnostics_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "android/device_clock.hpp"
#include "vorn/core/console.hpp"

namespace vantrel {

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

// Floor division, so times before the epoch still land on the right day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
}  // namespace

std::string DiagnosticsLog::FormatTimestamp(std::int64_t ticks) {
  const std::int64_t days = FloorDiv(ticks, kTicksPerDay);
  const std::int64_t inDay = ticks - days * kTicksPerDay;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  const std::int64_t seconds = inDay / kTicksPerSecond;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                     seconds / 60 % 60, seconds % 60, inDay % kTicksPerSecond);
}

void DiagnosticsLog::AppendToFile(const std::filesystem::path& file, std::string_view text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot close " + file.string());
}

std::int64_t DiagnosticsLog::NowTicks() const {
  if (wallClock_) return wallClock_->CurrentTimeMillis() * (kTicksPerSecond / 1000);
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void DiagnosticsLog::Write(std::string_view message) const {
  if (!console_) return;
  try {
    if (file_.empty()) throw std::runtime_error("the log path is unresolved");
    AppendToFile(file_, fmt::format("{} {}\n", FormatTimestamp(NowTicks()), message));
  } catch (const std::exception& e) {
    console_->LogWarning(fmt::format("{}file log write failed: {}", kTag, e.what()));
  }
  console_->Log(fmt::format("{}{}", kTag, message));
}

}  // namespace vantrel
