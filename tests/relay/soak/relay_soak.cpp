// A long run of the relay client against a relay that restarts and resets again and again:
// a thousand cycles by default, alternating a restart (a proper close, the relay gone for one
// attempt, then back) and an abrupt reset (RST mid-stream). Each connection carries numbered
// messages, and after every cycle the client's counters must be exactly what the relay did,
// with no message of a live connection lost. Prints the figures; exits 1 on any mismatch.
//
//   build/release/tests/relay/relay_soak [cycles]
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "client_harness.hpp"
#include "raw_relay.hpp"

namespace {

using vantrel::VantrelVornWebSocketClient;
namespace relay_testing = vantrel::testing;
using relay_testing::RawRelay;

constexpr int kMessagesPerConnection = 20;

// The wait between attempts runs on this clock, so the soak skips waits instead of sleeping.
class SkippedWaits {
 public:
  explicit SkippedWaits(VantrelVornWebSocketClient& client) {
    client.SetWaitClock([this] {
      ++reads_;
      return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_.load()));
    });
  }
  // Once the client is waiting, moves past the wait. The client reads the clock when a wait
  // starts and then every millisecond, so two reads mean its deadline is set.
  void Skip() {
    const int seen = reads_.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reads_.load() < seen + 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    now_ += std::chrono::nanoseconds(std::chrono::seconds(2)).count();
  }

 private:
  std::atomic<std::int64_t> now_{1'000'000'000'000};
  std::atomic<int> reads_{0};
};

[[noreturn]] void Fail(const std::string& what) {
  fmt::print(stderr, "relay_soak: {}\n", what);
  std::exit(1);
}

void Require(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
  RawRelay relay;
  relay_testing::ClientHarness h;
  SkippedWaits waits(h.client);  // the soak shuts the client down before `waits` goes
  h.client.Port = relay.port();
  h.client.ReconnectDelaySeconds = 1;

  const auto started = std::chrono::steady_clock::now();
  int expectedErrors = 0;
  int expectedAttempts = 0;
  int applied = 0;
  std::int64_t nextSample = 0;
  std::size_t residentAfterWarmUp = 0;
  std::size_t residentMax = 0;
  const auto check = [&](int cycle, const char* step) {
    const std::string where = fmt::format("cycle {} ({})", cycle, step);
    Require(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() >= expectedAttempts &&
                                       h.client.ErrorCount() >= expectedErrors; }),
            where + ": the client did not count the attempt");
    Require(h.client.ReconnectAttemptCount() == expectedAttempts,
            fmt::format("{}: {} attempts, expected {}", where, h.client.ReconnectAttemptCount(), expectedAttempts));
    Require(h.client.ErrorCount() == expectedErrors,
            fmt::format("{}: {} errors, expected {}", where, h.client.ErrorCount(), expectedErrors));
  };

  h.Frame();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    auto connection = relay.Accept();
    for (int tries = 0; !connection && tries < 3; ++tries) {
      waits.Skip();
      connection = relay.Accept();
    }
    Require(connection != nullptr, fmt::format("cycle {}: the client did not come back", cycle));
    connection->Upgrade();
    std::string batch;
    for (int i = 0; i < kMessagesPerConnection; ++i)
      batch += relay_testing::TextFrame(fmt::format(R"({{"values":[{{"tmr":"{}","bv":"1"}}]}})", nextSample + i));
    connection->Send(batch);
    applied += kMessagesPerConnection;
    const auto arrived = h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == applied; });
    Require(arrived, fmt::format("cycle {}: {} messages applied, expected {}; {}", cycle,
                                 h.client.ReceivedUpdateCount(), applied, arrived.message()));
    for (const auto& sample : h.client.DrainRawSamples()) {
      Require(sample.sampleTimeMs == nextSample, fmt::format("cycle {}: message {} lost", cycle, nextSample));
      ++nextSample;
    }

    if (cycle % 2 == 0) {
      // A restart: a proper close, then one attempt finds nothing listening.
      connection->Send(relay_testing::CloseFrame(1012, "restart"));
      const auto reply = connection->ReadFrame();
      Require(reply && reply->CloseCode() == 1000, fmt::format("cycle {}: no close reply", cycle));
      relay.StopListening();
      connection->Close();
      ++expectedAttempts;
      check(cycle, "closed");
      waits.Skip();
      ++expectedErrors;
      ++expectedAttempts;
      check(cycle, "refused");
      relay.Listen();
    } else {
      connection->Reset();
      ++expectedErrors;
      ++expectedAttempts;
      check(cycle, "reset");
    }
    connection.reset();
    waits.Skip();

    const std::size_t resident = relay_testing::ResidentBytes();
    if (cycle == cycles / 10) residentAfterWarmUp = resident;
    residentMax = std::max(residentMax, resident);
  }
  h.client.Shutdown();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::size_t residentEnd = relay_testing::ResidentBytes();
  fmt::print("cycles {} ({} restarts, {} resets) in {:.1f} s\n", cycles, (cycles + 1) / 2, cycles / 2, seconds);
  fmt::print("ReconnectAttemptCount {} (expected {}), ErrorCount {} (expected {})\n", h.client.ReconnectAttemptCount(),
             expectedAttempts, h.client.ErrorCount(), expectedErrors);
  fmt::print("messages applied {}, none lost\n", applied);
  fmt::print("resident memory: {:.1f} MiB after a tenth of the run, {:.1f} MiB at the end, {:.1f} MiB at most\n",
             residentAfterWarmUp / 1048576.0, residentEnd / 1048576.0, residentMax / 1048576.0);
  return 0;
}
