#pragma once
// A real WebSocket server on 127.0.0.1 for the relay client tests. It does nothing on its
// own: each call runs the server's io_context on the calling (test) thread until that one
// step is done or its deadline has passed, so a test scripts the server step by step.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

namespace vantrel::testing {

using namespace std::chrono_literals;

class TestRelayServer {
 public:
  using WebSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

  class Connection {
   public:
    Connection(TestRelayServer& server, boost::asio::ip::tcp::socket socket);
    // Completes the WebSocket upgrade (Accept does it unless asked not to).
    void AcceptHandshake();
    void SendText(std::string_view text);
    void SendBinary(std::string_view bytes);
    // One message in several frames; returns the failure, if the client has gone meanwhile.
    boost::system::error_code SendFrames(const std::vector<std::string>& frames);
    // Sends a close and returns the close frame the client answered with.
    boost::beast::websocket::close_reason CloseAndReadReply(boost::beast::websocket::close_code code,
                                                            std::string_view reason);
    // Reads until the client's side of the connection ends; true when it did in time.
    bool WaitUntilClientIsGone();
    const std::string& requestTarget() const { return requestTarget_; }

   private:
    // One step of this connection; on timeout the socket is closed so nothing stays pending.
    void Run(const bool& done);
    // Starts one operation with `start(handler)` and runs it to its end: its failure, if any.
    template <class Start>
    boost::system::error_code Step(Start start) {
      bool done = false;
      boost::system::error_code error;
      start([&](boost::system::error_code ec, auto&&...) {
        error = ec;
        done = true;
      });
      Run(done);
      return error;
    }

    TestRelayServer& server_;
    WebSocket ws_;
    std::string requestTarget_;
  };

  TestRelayServer();
  std::uint16_t port() const { return port_; }
  // The next client connection; fails the test when none comes before the deadline.
  std::unique_ptr<Connection> Accept(bool handshake = true);

 private:
  friend class Connection;
  // Runs the io_context until `done` or the deadline. On timeout `abort` cancels the step,
  // which is then run to its end (so no handler outlives its caller) and reported by throwing.
  void RunUntil(const bool& done, const std::function<void()>& abort, std::chrono::milliseconds deadline = 5s);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that refuses every connection while this lives: it is bound and never
// listens, so no other test's server can take it meanwhile (a port merely found free can be).
class RefusingPort {
 public:
  RefusingPort();
  std::uint16_t port() const { return port_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::uint16_t port_ = 0;
};

}  // namespace vantrel::testing
