#include "desktop/host/events_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "desktop/private_file.hpp"
#include "vorn/core/json_writer.hpp"

namespace desktop {

std::string IsoUtcMilliseconds(std::int64_t epochMs) {
  std::int64_t seconds = epochMs / 1000;
  std::int64_t millis = epochMs % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

EventsFile::EventsFile(std::filesystem::path file, const android::DeviceClock& clock)
    : file_(std::move(file)), clock_(clock) {
  fd_ = OpenPrivateFile(file_, OpenMode::Append);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file_.string());
}

EventsFile::~EventsFile() {
  if (fd_ >= 0) ::close(fd_);
}

void EventsFile::Append(std::string_view event, const boost::json::object& fields) {
  const std::int64_t epochMs = clock_.CurrentTimeMillis();
  boost::json::object line;
  line["time"] = IsoUtcMilliseconds(epochMs);
  line["epochMs"] = epochMs;
  line["elapsedMs"] = clock_.ElapsedRealtime();
  line["event"] = event;
  for (const auto& [key, value] : fields) line[key] = value;
  std::string text = vorn::JsonText(line);
  text += '\n';
  if (!WriteFully(fd_, text)) throw std::system_error(errno, std::generic_category(), "cannot write " + file_.string());
}

}  // namespace desktop
