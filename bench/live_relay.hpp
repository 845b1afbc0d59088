#pragma once
// The relay simulator's server on a loopback port of its own, run on its own thread at the
// simulator's default rate, for benchmarks of a scene with a live relay.
#include <cstdint>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "relay/simulator/relay_server.hpp"
#include "relay/simulator/relay_simulator.hpp"

namespace bench {

class LiveRelay {
 public:
  LiveRelay()
      : simulator_(vantrel::relay::simulator::RelaySimulator::Options{}),
        server_(io_, {"127.0.0.1", 0, "/ws"}, simulator_) {
    server_.Start();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LiveRelay() {
    boost::asio::post(io_, [this] { server_.Stop(); });
    thread_.join();
  }
  LiveRelay(const LiveRelay&) = delete;
  LiveRelay& operator=(const LiveRelay&) = delete;
  std::uint16_t port() const { return server_.port(); }

 private:
  boost::asio::io_context io_;
  vantrel::relay::simulator::RelaySimulator simulator_;
  vantrel::relay::simulator::RelayServer server_;
  std::thread thread_;
};

}  // namespace bench
