#include "desktop/telemetry_streams.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace desktop {

namespace {

// Streams of earlier runs in the same data directory are kept: new ones are numbered on.
std::int64_t LastStreamHandle(const std::filesystem::path& folder) {
  std::int64_t last = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    std::int64_t handle = 0;
    if (std::sscanf(name.c_str(), "stream-%" SCNd64 ".vtlm", &handle) == 1) last = std::max(last, handle);
  }
  return last;
}

}  // namespace

TelemetryStreams::TelemetryStreams(std::filesystem::path folder)
    : folder_(std::move(folder)), lastHandle_(LastStreamHandle(folder_)) {}

std::int64_t TelemetryStreams::Open() {
  const std::int64_t handle = ++lastHandle_;
  streams_.emplace(handle, Stream{std::make_unique<TelemetryFileWriter>(folder_ / fmt::format("stream-{}.vtlm", handle)), true});
  return handle;
}

bool TelemetryStreams::running(std::int64_t handle) const {
  auto it = streams_.find(handle);
  return it != streams_.end() && it->second.running;
}

bool TelemetryStreams::Submit(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                              std::int32_t recordCount, std::string_view contextJson) {
  auto it = streams_.find(handle);
  if (it == streams_.end()) return false;
  it->second.writer->Append(records, firstRecordUs, recordCount, contextJson);
  return true;
}

void TelemetryStreams::Stop(std::int64_t handle) {
  for (auto& [number, stream] : streams_)
    if (handle == 0 || handle == number) stream.running = false;
}

std::vector<std::filesystem::path> TelemetryStreams::files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& [handle, stream] : streams_) files.push_back(stream.writer->path());
  return files;
}

}  // namespace desktop
