#pragma once
// The desktop host's telemetry streams: one stream-N.vtlm file per stream opened, numbered on
// after the streams earlier runs left in the same folder, each running until the host stops it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "desktop/telemetry_file.hpp"

namespace desktop {

class TelemetryStreams {
 public:
  explicit TelemetryStreams(std::filesystem::path folder);

  // Opens the next stream and returns its handle; throws TelemetryFileError when its file cannot
  // be made (the handle is used up all the same).
  std::int64_t Open();
  const std::filesystem::path& file(std::int64_t handle) const { return streams_.at(handle).writer->path(); }
  bool running(std::int64_t handle) const;
  // False when there is no such stream. A stopped stream still takes what is handed over (the
  // recorder's last packet comes after the stop). Throws TelemetryFileError when the packet
  // could not be written.
  bool Submit(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
              std::int32_t recordCount, std::string_view contextJson);
  // Handle 0 stops every stream.
  void Stop(std::int64_t handle);
  std::vector<std::filesystem::path> files() const;

 private:
  struct Stream {
    std::unique_ptr<TelemetryFileWriter> writer;
    bool running;
  };

  std::filesystem::path folder_;
  std::map<std::int64_t, Stream> streams_;
  std::int64_t lastHandle_ = 0;
};

}  // namespace desktop
