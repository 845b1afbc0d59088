#pragma once
// What the relay simulator's server sends: a source of timed messages.
#include <string>
#include <vector>

namespace vantrel::relay::simulator {

struct SimulatedMessage {
  double atSeconds = 0;  // since the source started
  std::string text;
  bool binary = false;  // sent as a binary frame (noise the client must drop)
};

class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Appends every message due up to `seconds` since the start, in send order; `seconds` only
  // grows from call to call.
  virtual void Advance(double seconds, std::vector<SimulatedMessage>& out) = 0;
};

}  // namespace vantrel::relay::simulator
