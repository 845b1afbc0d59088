#pragma once
// Recorded relay traffic, one text message per line with its send time, as JSON lines:
//   {"sentAtEpochMs":1767225600123,"message":"{\"srl\":\"SN-1\",\"values\":[...]}"}
// The message is kept exactly (any text, even malformed JSON, survives the round trip).
// A replay sends the messages with their recorded spacing, from the start again when the
// recording ends.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "relay/simulator/message_source.hpp"

namespace vantrel::relay::simulator {

struct RecordedMessage {
  std::int64_t sentAtEpochMs = 0;
  std::string message;
};

class RecordingWriter {
 public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit RecordingWriter(const std::filesystem::path& file);
  void Write(std::int64_t sentAtEpochMs, std::string_view message);

 private:
  std::ofstream out_;
};

// Reads a recording. A line that is not a recorded message is skipped and described in
// `problems` ("line 7: ..."). Throws std::runtime_error when the file cannot be read.
std::vector<RecordedMessage> ReadRecording(const std::filesystem::path& file, std::vector<std::string>& problems);

class ReplaySource final : public MessageSource {
 public:
  // `messages` must not be empty.
  explicit ReplaySource(std::vector<RecordedMessage> messages);
  void Advance(double seconds, std::vector<SimulatedMessage>& out) override;
  // Length of one pass: the recording's span plus one second before it starts over.
  double passSeconds() const { return passSeconds_; }

 private:
  std::vector<RecordedMessage> messages_;
  double passSeconds_ = 1;
  std::size_t next_ = 0;
  long long pass_ = 0;
};

}  // namespace vantrel::relay::simulator
