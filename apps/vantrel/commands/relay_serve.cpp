// `vantrel relay serve`: a WebSocket relay publishing synthetic physiological signals (or a
// recording) to every client, until Ctrl-C or --seconds.
#include <csignal>
#include <memory>
#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>

#include "command.hpp"
#include "relay/epoch_clock.hpp"
#include "relay/simulator/relay_server.hpp"
#include "relay/simulator/relay_simulator.hpp"
#include "relay/simulator/replay_file.hpp"
#include "relay_commands.hpp"

namespace vantrel::app {
namespace {

namespace sim = relay::simulator;

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string path = "/ws";
  std::string scenario = "alternating";
  std::string replay;
  double rate = 64;
  double seconds = 0;
  std::string record;
  std::uint64_t seed = 1;
  bool coldStart = false;
};

std::unique_ptr<sim::MessageSource> MakeSource(const ServeOptions& o) {
  if (!o.replay.empty()) {
    std::vector<std::string> problems;
    auto messages = sim::ReadRecording(o.replay, problems);
    for (const auto& problem : problems) fmt::print(stderr, "relay: {}: {}\n", o.replay, problem);
    if (messages.empty()) throw std::runtime_error(fmt::format("{} holds no recorded messages", o.replay));
    return std::make_unique<sim::ReplaySource>(std::move(messages));
  }
  sim::RelaySimulator::Options options;
  options.scenario = *sim::ScenarioFromName(o.scenario);
  options.rawRate = o.rate;
  options.seed = o.seed;
  if (o.coldStart) options.historySeconds = 0;
  return std::make_unique<sim::RelaySimulator>(options);
}

int Serve(ServeOptions o) {
  if (!o.path.starts_with('/')) o.path.insert(0, 1, '/');
  if (o.scenario == "replay" && o.replay.empty()) {
    fmt::print(stderr, "relay serve: --scenario replay needs --replay FILE\n");
    return kExitBadOptions;
  }
  std::unique_ptr<sim::MessageSource> source;
  std::optional<sim::RecordingWriter> recording;
  try {
    source = MakeSource(o);
    if (!o.record.empty()) recording.emplace(o.record);
  } catch (const std::exception& e) {
    fmt::print(stderr, "relay serve: {}\n", e.what());
    return kExitFailure;
  }

  boost::asio::io_context io;
  std::optional<sim::RelayServer> server;
  try {
    server.emplace(io, sim::RelayServer::Options{o.host, static_cast<std::uint16_t>(o.port), o.path}, *source);
  } catch (const boost::system::system_error& e) {
    fmt::print(stderr, "relay serve: cannot listen on {}:{}: {}\n", o.host, o.port, e.code().message());
    return kExitFailure;
  }
  server->onClientCountChanged = [](int clients) {
    fmt::print("relay: {} client{} connected\n", clients, clients == 1 ? "" : "s");
    std::fflush(stdout);
  };
  if (recording)
    server->onPublished = [&recording](const sim::SimulatedMessage& message) {
      if (!message.binary) recording->Write(SystemEpochMilliseconds(), message.text);
    };

  // Ctrl-C, a termination request or the time limit end the run the same way.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  boost::asio::steady_timer limit(io);
  const auto stop = [&] {
    signals.cancel();
    limit.cancel();
    server->Stop();
  };
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (!ec) stop();
  });
  if (o.seconds > 0) {
    limit.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(o.seconds)));
    limit.async_wait([&](const boost::system::error_code& ec) {
      if (!ec) stop();
    });
  }

  const std::string what = o.replay.empty()
                               ? fmt::format("scenario {}, {} raw messages/s, {}", o.scenario, o.rate,
                                             o.coldStart ? "cold start"
                                                         : fmt::format("{:.0f} s of history",
                                                                       sim::RelaySimulator::kDefaultHistorySeconds))
                               : fmt::format("replaying {}", o.replay);
  fmt::print("relay: listening on {} ({}){}\n", server->url(), what,
             o.record.empty() ? "" : fmt::format(", recording to {}", o.record));
  fmt::print("relay: 0 clients connected\n");
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  server->Start();
  io.run();
  fmt::print("relay: stopped after {:.1f} s, {} messages published\n",
             std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), server->sentCount());
  return kExitOk;
}

}  // namespace

void AddRelayServeCommand(CLI::App& relay, int& exitCode) {
  auto* cmd = relay.add_subcommand(
      "serve", "Publish synthetic physiological signals (or a recording) over WebSocket to every connected client");
  static ServeOptions o;
  cmd->add_option("--host", o.host, "Address to listen on")->capture_default_str();
  cmd->add_option("--port", o.port, "TCP port (0: any free port)")->capture_default_str()->check(CLI::Range(0, 65535));
  cmd->add_option("--path", o.path, "Request path of the relay (a leading / is added when missing)")->capture_default_str();
  cmd->add_option("--scenario", o.scenario, "calm, stress, alternating, dropout, noisy, or replay (with --replay)")
      ->capture_default_str()
      ->check(CLI::IsMember({"calm", "stress", "alternating", "dropout", "noisy", "replay"}));
  cmd->add_option("--replay", o.replay, "Replay a recording (written by --record) instead of simulating")
      ->check(CLI::ExistingFile);
  cmd->add_option("--rate", o.rate, "Raw messages per second")->capture_default_str()->check(CLI::Range(1.0, 1000.0));
  cmd->add_option("--seconds", o.seconds, "Stop after this many seconds (0: run until Ctrl-C)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--record", o.record, "Also write every text message sent to this recording file");
  cmd->add_option("--seed", o.seed, "Seed of the synthetic signals (the same seed gives the same signals)")
      ->capture_default_str();
  cmd->add_flag("--cold-start", o.coldStart,
                "Start the synthetic person with no history: no heart-rate variability for the first 50 s "
                "(by default five minutes are simulated before the first message)");
  cmd->callback([&exitCode] { exitCode = Serve(o); });
}

}  // namespace vantrel::app
