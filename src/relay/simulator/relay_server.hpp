#pragma once
// The relay simulator's WebSocket server (Boost.Beast): accepts clients on one path, publishes
// every message of its source to every connected client, and answers a client's close. It runs
// on the io_context it is given; everything it does happens on that context's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "relay/simulator/message_source.hpp"

namespace vantrel::relay::simulator {

class RelayServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;  // 0: any free port
    std::string path = "/ws";
  };

  // Binds at once; throws boost::system::system_error when the address cannot be used.
  RelayServer(boost::asio::io_context& io, Options options, MessageSource& source);
  ~RelayServer();

  // Starts accepting clients and publishing; the source's clock starts now.
  void Start();
  // Closes the listener and every connection (with a going-away close); the io_context then
  // runs out of work.
  void Stop();

  std::uint16_t port() const { return port_; }
  std::string url() const;
  int clientCount() const { return static_cast<int>(sessions_.size()); }
  long long sentCount() const { return sentCount_; }

  // Called on the io_context's thread.
  std::function<void(int clients)> onClientCountChanged;
  // Each message as it is published, before it goes to the clients.
  std::function<void(const SimulatedMessage& message)> onPublished;

  class Session;

 private:
  friend class Session;
  void Accept();
  void Tick();
  void Joined(const std::shared_ptr<Session>& session);
  void Left(const std::shared_ptr<Session>& session);

  Options options_;
  MessageSource& source_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer ticker_;
  std::chrono::steady_clock::time_point startedAt_;
  std::uint16_t port_ = 0;
  std::set<std::shared_ptr<Session>> sessions_;
  std::vector<SimulatedMessage> due_;
  long long sentCount_ = 0;
  bool stopped_ = false;
};

}  // namespace vantrel::relay::simulator
