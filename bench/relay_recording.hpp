#pragma once
// A scene's relay client recorded as `vantrel run` records it (report::RelayRecorder fed by
// the client's message tap, the batch handed over after each frame), timing what the
// recording adds to the frames.
#include <chrono>
#include <filesystem>
#include <utility>

#include "android/device_clock.hpp"
#include "relay/web_socket_client.hpp"
#include "report/relay_recorder.hpp"
#include "vorn/core/node.hpp"

namespace bench {

class RelayRecording {
 public:
  RelayRecording(const std::filesystem::path& folder, vantrel::VantrelVornWebSocketClient& client,
                 const android::DeviceClock& clock)
      : recorder_(folder, client.node().name(), client.BuildEndpoint()) {
    client.SetMessageTap([this, &clock](std::string_view text) {
      const auto start = Clock::now();
      recorder_.AddMessage(clock.CurrentTimeMillis(), text);
      seconds_ += std::chrono::duration<double>(Clock::now() - start).count();
    });
  }
  // Inside the timed frame, after the engine's step.
  void AfterFrame() {
    const auto start = Clock::now();
    recorder_.Flush();
    seconds_ += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // Time spent in the recorder since the last call.
  double TakeSeconds() { return std::exchange(seconds_, 0); }

 private:
  using Clock = std::chrono::steady_clock;
  vantrel::report::RelayRecorder recorder_;
  double seconds_ = 0;
};

}  // namespace bench
