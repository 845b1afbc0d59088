// Relay message processing beside a bare JSON parse of the same bytes, the heap allocations a
// message costs and where they come from, and the delay from a relay's send to the value being
// visible in LatestSnapshot at 75 frames per second.
//
//   build/release/bench/relay_bench
//
// The messages are the simulator's own: a raw message of the default 64 Hz stream, and a full
// IBI/HRV message. The live part forks a relay server (so its allocations are not counted)
// and runs the real client against it for a few seconds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include "alloc_counter.hpp"
#include "relay/simulator/relay_server.hpp"
#include "relay/simulator/relay_simulator.hpp"
#include "relay/web_socket_client.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/frame_driver.hpp"

namespace {

using vantrel::VantrelVornWebSocketClient;
namespace sim = vantrel::relay::simulator;

struct Messages {
  std::string raw;
  std::string hrv;
};

// A raw message without the once-a-second slow signals, and an IBI/HRV message with spectra.
const Messages& SimulatorMessages() {
  static const Messages messages = [] {
    sim::RelaySimulator simulator({sim::Scenario::Alternating, 64, 1, "VANTREL-SIM-0001"});
    std::vector<sim::SimulatedMessage> out;
    simulator.Advance(120.5, out);
    Messages m;
    for (const auto& message : out) {
      if (message.text.find("\"bv\"") != std::string::npos && message.text.find("\"re\"") == std::string::npos)
        m.raw = message.text;
      if (message.text.find("l_d_hf_p_t") != std::string::npos) m.hrv = message.text;
    }
    return m;
  }();
  return messages;
}

const std::string& MessageOf(const benchmark::State& state) {
  return state.range(0) == 0 ? SimulatorMessages().raw : SimulatorMessages().hrv;
}

void Label(benchmark::State& state) {
  state.SetLabel(fmt::format("{} message, {} bytes", state.range(0) == 0 ? "raw" : "IBI/HRV", MessageOf(state).size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageOf(state).size()));
}

// A client on a node, never started: messages go straight to its processing.
struct ClientOnNode {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  VantrelVornWebSocketClient& client = engine.NewScene("bench").CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
};

void BM_ProcessMessage(benchmark::State& state) {
  ClientOnNode node;
  const std::string& message = MessageOf(state);
  for (int i = 0; i < 100; ++i) node.client.ProcessMessage(message);  // warm: storage reaches its size
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) node.client.ProcessMessage(message);
  state.counters["allocs/msg"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
  if (node.client.ErrorCount() != 0) state.SkipWithError("the message was rejected");
  Label(state);
}
BENCHMARK(BM_ProcessMessage)->Arg(0)->Arg(1);

void BM_BoostJsonParse(benchmark::State& state) {
  const std::string& message = MessageOf(state);
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(message));
  state.counters["allocs/msg"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
  Label(state);
}
BENCHMARK(BM_BoostJsonParse)->Arg(0)->Arg(1);

// The On-Demand walk that touches every member: the least a reader of these messages does.
void Walk(simdjson::ondemand::value value, std::size_t& sink);
void WalkObject(simdjson::ondemand::object object, std::size_t& sink) {
  for (auto field : object) {
    sink += field.unescaped_key().value().size();
    Walk(field.value().value(), sink);
  }
}
void Walk(simdjson::ondemand::value value, std::size_t& sink) {
  switch (value.type().value()) {
    case simdjson::ondemand::json_type::object: WalkObject(value.get_object().value(), sink); break;
    case simdjson::ondemand::json_type::array:
      for (auto element : value.get_array()) Walk(element.value(), sink);
      break;
    case simdjson::ondemand::json_type::string: sink += value.get_string().value().size(); break;
    default: sink += value.raw_json_token().size(); break;
  }
}

void BM_SimdjsonOnDemandWalk(benchmark::State& state) {
  const simdjson::padded_string message(MessageOf(state));
  simdjson::ondemand::parser parser;
  std::size_t sink = 0;
  for (auto _ : state) {
    auto document = parser.iterate(message);
    WalkObject(document.get_object().value(), sink);
    benchmark::DoNotOptimize(sink);
  }
  Label(state);
}
BENCHMARK(BM_SimdjsonOnDemandWalk)->Arg(0)->Arg(1);

void BM_SimdjsonDom(benchmark::State& state) {
  const simdjson::padded_string message(MessageOf(state));
  simdjson::dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.parse(message).value());
  Label(state);
}
BENCHMARK(BM_SimdjsonDom)->Arg(0)->Arg(1);

// The figure to reach: processing against the bare walk, timed in alternating batches so
// that a busy machine slows both alike.
void BM_ProcessOverBareWalk(benchmark::State& state) {
  ClientOnNode node;
  const std::string& message = MessageOf(state);
  const simdjson::padded_string padded(message);
  simdjson::ondemand::parser parser;
  std::size_t sink = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration processing{}, walking{};
  constexpr int kBatch = 200;
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int i = 0; i < kBatch; ++i) node.client.ProcessMessage(message);
    const auto b = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto document = parser.iterate(padded);
      WalkObject(document.get_object().value(), sink);
    }
    const auto c = Clock::now();
    processing += b - a;
    walking += c - b;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = std::chrono::duration<double>(processing) / std::chrono::duration<double>(walking);
  state.counters["target_ratio"] = 2;
  state.SetLabel(fmt::format("{} message: processing / bare simdjson walk", state.range(0) == 0 ? "raw" : "IBI/HRV"));
}
BENCHMARK(BM_ProcessOverBareWalk)->Arg(0)->Arg(1);

// What a consumer pays per frame for reading the client.
void BM_LatestSnapshot(benchmark::State& state) {
  ClientOnNode node;
  node.client.ProcessMessage(SimulatorMessages().raw);
  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(node.client.LatestSnapshot());
  state.counters["allocs/read"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
  state.SetLabel(fmt::format("serial \"{}\"", node.client.LatestSnapshot().serial));
}
BENCHMARK(BM_LatestSnapshot);

// --- Live: a forked relay server, the real client, 75 frames per second ---------------------

constexpr double kFramesPerSecond = 75;
constexpr double kLiveSeconds = 12;

// Raw messages at 64 Hz whose sample time is the steady clock (µs) at the moment of sending,
// so the receiving process can tell each message's delay.
class StampedSource final : public sim::MessageSource {
 public:
  void Advance(double seconds, std::vector<sim::SimulatedMessage>& out) override {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch()).count();
    for (; next_ / 64.0 <= seconds; ++next_)
      out.push_back({next_ / 64.0, fmt::format(R"({{"srl":"BENCH","values":[{{"tmr":"{}","bv":"{}","gs":"400"}}]}})",
                                               now, next_ % 4096),
                     false});
  }

 private:
  long long next_ = 0;
};

struct ForkedServer {
  pid_t pid = -1;
  std::uint16_t port = 0;

  ForkedServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      boost::asio::io_context io;
      StampedSource source;
      sim::RelayServer server(io, {"127.0.0.1", 0, "/ws"}, source);
      const std::uint16_t chosen = server.port();
      if (write(fds[1], &chosen, sizeof chosen) != sizeof chosen) _exit(1);
      close(fds[1]);
      server.Start();
      io.run();
      _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &port, sizeof port) != sizeof port) port = 0;
    close(fds[0]);
  }
  ~ForkedServer() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void BM_LiveDelayAt75Fps(benchmark::State& state) {
  for (auto _ : state) {
    ForkedServer server;
    if (server.port == 0) return state.SkipWithError("the relay server did not start");
    vorn::Engine engine;  // real time
    auto& client = engine.NewScene("live").CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
    client.Port = server.port;

    // Idle frames first: what a frame costs with nothing to hand over.
    vorn::RealTimeDriver driver(engine, kFramesPerSecond);
    driver.Run(vorn::RunLimits::Seconds(1), [&] { client.DrainRawSamples(); });

    std::vector<double> delaysMs;
    std::uint64_t allocations = 0;
    long long frames = 0;
    long long nonEmptyDrains = 0;
    const std::int32_t updatesBefore = client.ReceivedUpdateCount();
    const std::uint64_t before = bench::AllocationCount();
    driver.Run(vorn::RunLimits::Seconds(kLiveSeconds), [&] {
      ++frames;
      const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count();
      const auto samples = client.DrainRawSamples();
      if (!samples.empty()) ++nonEmptyDrains;
      for (const auto& sample : samples) delaysMs.push_back(static_cast<double>(now - sample.sampleTimeMs) / 1000.0);
    });
    allocations = bench::AllocationCount() - before;
    const double messages = client.ReceivedUpdateCount() - updatesBefore;
    engine.Quit();
    if (messages < kLiveSeconds * 60) return state.SkipWithError("too few messages arrived");

    const double period = 1000.0 / kFramesPerSecond;
    state.counters["frame_ms"] = period;
    state.counters["p50_ms"] = Percentile(delaysMs, 0.50);
    state.counters["p99_ms"] = Percentile(delaysMs, 0.99);
    state.counters["max_ms"] = Percentile(delaysMs, 1.0);
    state.counters["target_p99_ms"] = period + 2;
    state.counters["messages"] = messages;
    // Every non-empty drain allocates its list; the rest is the receive path and hand-off.
    state.counters["allocs/msg"] = (static_cast<double>(allocations) - static_cast<double>(nonEmptyDrains)) / messages;
    state.counters["drain_allocs/frame"] = static_cast<double>(nonEmptyDrains) / static_cast<double>(frames);
    state.SetLabel(Percentile(delaysMs, 0.99) < period + 2 ? "p99 within a frame + 2 ms" : "p99 OVER a frame + 2 ms");
  }
}
BENCHMARK(BM_LiveDelayAt75Fps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
