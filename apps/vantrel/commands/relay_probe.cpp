// `vantrel relay probe`: connects the real relay client, driven by the engine's frame loop, and
// prints its status and the latest signals once a second; or, with --apply, feeds the lines of
// a file through the client's message processing and prints what each line did.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <fstream>
#include <optional>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "command.hpp"
#include "relay/endpoint.hpp"
#include "relay/record_json.hpp"
#include "relay/simulator/replay_file.hpp"
#include "relay/utf8_text.hpp"
#include "relay/web_socket_client.hpp"
#include "relay_commands.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/frame_driver.hpp"
#include "vorn/core/json_writer.hpp"

namespace vantrel::app {
namespace {

constexpr double kFramesPerSecond = 75;

struct ProbeOptions {
  std::string url = "ws://127.0.0.1:8080/ws";
  bool json = false;
  double seconds = 0;
  std::string apply;
  std::string record;
  std::int64_t nowMs = 0;
};

std::atomic<bool> interrupted{false};
void OnInterrupt(int) { interrupted = true; }

void AddStatus(boost::json::object& out, const VantrelVornWebSocketClient& client) {
  out["ConnectionStatus"] = client.ConnectionStatus();
  out["ParseStatus"] = client.ParseStatus();
  out["ReceivedUpdateCount"] = client.ReceivedUpdateCount();
  out["ErrorCount"] = client.ErrorCount();
  out["LastError"] = client.LastError();
  out["LastPayloadPreview"] = client.LastPayloadPreview();
}

// --apply: every line goes through ProcessMessage on this (the main) thread, in order, decoded
// as the live client decodes the text it receives.
int Apply(const ProbeOptions& o) {
  std::ifstream in(o.apply, std::ios::binary);
  if (!in) {
    fmt::print(stderr, "relay probe: cannot read {}\n", o.apply);
    return kExitFailure;
  }
  vorn::Engine engine;
  auto& client = engine.NewScene("probe").CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
  if (o.nowMs > 0) client.SetEpochClock([now = o.nowMs] { return now; });
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    relay::ReplaceInvalidUtf8(line);
    client.ProcessMessage(line);
    boost::json::object out;
    out["snapshot"] = relay::ToJson(client.LatestSnapshot());
    AddStatus(out, client);
    out["rawSamples"] = relay::ToJson(client.DrainRawSamples());
    fmt::print("{}\n", vorn::JsonText(out));
  }
  return kExitOk;
}

std::string Age(std::int64_t ms) { return ms < 0 ? "never" : fmt::format("{} ms", ms); }
// A value only once its signal has been received at all.
template <class T>
std::string Shown(std::int64_t stamp, T value, std::string_view format = "{}") {
  return stamp > 0 ? fmt::format(fmt::runtime(format), value) : "-";
}

void PrintHuman(const VantrelVornWebSocketClient& client, double elapsed, std::int32_t newUpdates, std::size_t samples) {
  const auto s = client.LatestSnapshot();
  fmt::print("[{:5.0f} s] {:<12} {}  parse {}  updates {} (+{})  errors {}  retries {}  age {}\n", elapsed,
             client.ConnectionStatus(), client.Endpoint(), client.ParseStatus(), client.ReceivedUpdateCount(),
             newUpdates, client.ErrorCount(), client.ReconnectAttemptCount(), Age(client.LastMessageAgeMs()));
  if (s.receivedAtEpochMs > 0)
    fmt::print("          pulse {}  skin {}  focus {}  heart {} bpm  LF/HF {} (total {})  SpO2 {} %  PI {} %  "
               "samples +{}\n",
               Shown(s.rawBvpReceivedAtEpochMs, s.rawBvp), Shown(s.rawGsrReceivedAtEpochMs, s.rawGsr),
               Shown(s.bphegReceivedAtEpochMs, s.bpheg), Shown(s.heartRateReceivedAtEpochMs, s.heartRate),
               Shown(s.lfHfEpochReceivedAtEpochMs, s.lfDivHfEpoch, "{:.2f}"),
               Shown(s.lfHfTotalReceivedAtEpochMs, s.lfDivHfTotal, "{:.2f}"),
               Shown(s.aiHrvOxygenReceivedAtEpochMs, s.aiHrvOxygenPercent, "{:.1f}"),
               Shown(s.aiHrvPiReceivedAtEpochMs, s.aiHrvPiPercent, "{:.2f}"), samples);
  if (!client.LastError().empty()) fmt::print("          last error: {}\n", client.LastError());
  std::fflush(stdout);
}

void PrintJson(const VantrelVornWebSocketClient& client, double elapsed, std::size_t samples) {
  boost::json::object out;
  out["elapsedSeconds"] = static_cast<std::int64_t>(std::round(elapsed));
  out["Endpoint"] = client.Endpoint();
  AddStatus(out, client);
  out["ReconnectAttemptCount"] = client.ReconnectAttemptCount();
  out["LastMessageAgeMs"] = client.LastMessageAgeMs();
  out["rawSampleCount"] = samples;
  out["snapshot"] = relay::ToJson(client.LatestSnapshot());
  fmt::print("{}\n", vorn::JsonText(out));
  std::fflush(stdout);
}

int Probe(const ProbeOptions& o) {
  std::string error;
  const auto target = relay::ParseEndpoint(o.url, error);
  if (!target) {
    fmt::print(stderr, "relay probe: --url: {}\n", error);
    return kExitBadOptions;
  }
  std::optional<relay::simulator::RecordingWriter> recording;
  try {
    if (!o.record.empty()) recording.emplace(o.record);
  } catch (const std::exception& e) {
    fmt::print(stderr, "relay probe: {}\n", e.what());
    return kExitFailure;
  }

  vorn::Engine engine;
  auto& client = engine.NewScene("probe").CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
  client.Host = target->host.find(':') == std::string::npos ? target->host : "[" + target->host + "]";
  client.Port = target->port;
  client.Path = target->pathAndQuery;
  if (recording)
    client.SetMessageTap([&recording](std::string_view text) { recording->Write(SystemEpochMilliseconds(), text); });

  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  vorn::RealTimeDriver driver(engine, kFramesPerSecond);
  double nextReport = 1;
  double lastReportAt = 0;
  std::int32_t updatesAtLastReport = 0;
  std::size_t samples = 0;
  bool connected = false;
  const auto report = [&](double elapsed) {
    const std::int32_t updates = client.ReceivedUpdateCount();
    if (o.json)
      PrintJson(client, elapsed, samples);
    else
      PrintHuman(client, elapsed, updates - updatesAtLastReport, samples);
    updatesAtLastReport = updates;
    samples = 0;
    lastReportAt = elapsed;
  };
  driver.Run(vorn::RunLimits::Seconds(o.seconds), [&] {
    // Drained every frame, as the scenes do, so the count is what a trace would draw.
    samples += client.DrainRawSamples().size();
    connected = connected || client.ConnectionStatus() == "connected";
    const double elapsed = engine.time().realtimeSinceStartup();
    if (elapsed >= nextReport) {
      nextReport += 1;
      report(elapsed);
    }
    if (interrupted) engine.Quit();
  });
  // The end's own report, unless one was just printed.
  if (const double elapsed = engine.time().realtimeSinceStartup(); elapsed - lastReportAt > 0.25) report(elapsed);
  const std::string lastError = client.LastError();
  if (!engine.quitRequested()) engine.Quit();
  if (!connected) {
    fmt::print(stderr, "relay probe: never connected to {}{}\n", o.url, lastError.empty() ? "" : " (" + lastError + ")");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

void AddRelayProbeCommand(CLI::App& relay, int& exitCode) {
  auto* cmd = relay.add_subcommand(
      "probe", "Connect the relay client to a relay and print its status and latest signals once a second");
  static ProbeOptions o;
  cmd->add_option("--url", o.url, "Relay address, ws://HOST:PORT/PATH")->capture_default_str();
  cmd->add_flag("--json", o.json, "Print JSON lines instead of text");
  cmd->add_option("--seconds", o.seconds, "Stop after this many seconds (0: run until Ctrl-C)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--apply", o.apply,
                  "Connect to nothing: process each line of FILE as a relay message and print one JSON object per "
                  "line (snapshot, status, raw samples)")
      ->check(CLI::ExistingFile);
  cmd->add_option("--record", o.record, "Write every message received to this recording file");
  cmd->add_option("--now-ms", o.nowMs, "With --apply: stamp messages with this Unix time in ms (default: the clock)");
  cmd->callback([&exitCode] { exitCode = o.apply.empty() ? Probe(o) : Apply(o); });
}

}  // namespace vantrel::app
