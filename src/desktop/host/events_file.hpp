#pragma once
// The events file: one JSON object per line for every host notification and broadcast,
// stamped with the device's wall clock (ISO 8601 UTC and epoch ms) and its since-boot clock.
//   {"time":"2026-12-17T21:43:37.120Z","epochMs":1797543817120,"elapsedMs":5120,"event":"movieFirstFrame"}
// Each line is appended in one write, so the file stays whole lines even if a run dies.
#include <filesystem>
#include <string_view>

#include <boost/json.hpp>

#include "android/device_clock.hpp"

namespace desktop {

class EventsFile {
 public:
  // Appends to the file (created private to the user).
  EventsFile(std::filesystem::path file, const android::DeviceClock& clock);
  ~EventsFile();
  EventsFile(const EventsFile&) = delete;
  EventsFile& operator=(const EventsFile&) = delete;

  // Throws std::system_error when the line cannot be written.
  void Append(std::string_view event, const boost::json::object& fields = {});

 private:
  std::filesystem::path file_;
  const android::DeviceClock& clock_;
  int fd_ = -1;
};

// "2026-12-17T21:43:37.120Z".
std::string IsoUtcMilliseconds(std::int64_t epochMs);

}  // namespace desktop
