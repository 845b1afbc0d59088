#include "relay/simulator/replay_file.hpp"

#include <stdexcept>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "vorn/core/json_writer.hpp"

namespace vantrel::relay::simulator {

RecordingWriter::RecordingWriter(const std::filesystem::path& file) : out_(file, std::ios::binary) {
  if (!out_) throw std::runtime_error(fmt::format("cannot write the recording {}", file.string()));
}

void RecordingWriter::Write(std::int64_t sentAtEpochMs, std::string_view message) {
  boost::json::object line;
  line["sentAtEpochMs"] = sentAtEpochMs;
  line["message"] = message;
  out_ << vorn::JsonText(line) << '\n';
  out_.flush();  // a recording stopped by Ctrl-C keeps every line written so far
}

std::vector<RecordedMessage> ReadRecording(const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read the recording {}", file.string()));
  std::vector<RecordedMessage> messages;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    boost::json::error_code ec;
    const boost::json::value line = boost::json::parse(text, ec);
    const boost::json::object* object = ec ? nullptr : line.if_object();
    const boost::json::value* sent = object ? object->if_contains("sentAtEpochMs") : nullptr;
    const boost::json::value* message = object ? object->if_contains("message") : nullptr;
    if (!sent || !sent->is_int64() || !message || !message->is_string()) {
      problems.push_back(fmt::format("line {}: {}", number,
                                     ec ? "not JSON (" + ec.message() + ")"
                                        : std::string("not a recorded message (needs sentAtEpochMs and message)")));
      continue;
    }
    if (!messages.empty() && sent->as_int64() < messages.back().sentAtEpochMs) {
      problems.push_back(fmt::format("line {}: sent before the line above it; sent right after it instead", number));
      messages.push_back({messages.back().sentAtEpochMs, std::string(message->as_string())});
      continue;
    }
    messages.push_back({sent->as_int64(), std::string(message->as_string())});
  }
  return messages;
}

ReplaySource::ReplaySource(std::vector<RecordedMessage> messages) : messages_(std::move(messages)) {
  if (messages_.empty()) throw std::invalid_argument("a replay needs at least one message");
  passSeconds_ = static_cast<double>(messages_.back().sentAtEpochMs - messages_.front().sentAtEpochMs) / 1000 + 1;
}

void ReplaySource::Advance(double seconds, std::vector<SimulatedMessage>& out) {
  const std::int64_t first = messages_.front().sentAtEpochMs;
  for (;;) {
    const double at = static_cast<double>(pass_) * passSeconds_ +
                      static_cast<double>(messages_[next_].sentAtEpochMs - first) / 1000;
    if (at > seconds) return;
    out.push_back({at, messages_[next_].message, false});
    if (++next_ == messages_.size()) {
      next_ = 0;
      ++pass_;
    }
  }
}

}  // namespace vantrel::relay::simulator
