#pragma once
// A hostile relay for the client tests: a plain TCP listener on 127.0.0.1 that speaks WebSocket
// by hand (the HTTP upgrade and every frame built byte by byte, the accept key by OpenSSL), so
// a test can break the protocol at any step. It shares no code with the client's WebSocket
// library. Nothing runs on its own: each call runs the io_context on the calling thread until
// that step is done or its deadline passes.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace vantrel::testing {

using namespace std::chrono_literals;

enum Opcode : std::uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

// One server frame as bytes (servers do not mask). `declaredLength` puts another payload
// length in the header than the payload has.
std::string Frame(std::uint8_t opcode, bool fin, std::string_view payload,
                  std::optional<std::uint64_t> declaredLength = std::nullopt);
std::string TextFrame(std::string_view payload);
std::string CloseFrame(std::uint16_t code, std::string_view reason = {});

// The Sec-WebSocket-Accept answer to a request's key.
std::string AcceptKey(std::string_view requestKey);

// Resident memory of this process.
std::size_t ResidentBytes();

class RawRelay {
 public:
  struct ClientFrame {
    std::uint8_t opcode = 0;
    bool fin = false;
    bool masked = false;
    std::string payload;  // unmasked
    std::uint16_t CloseCode() const;
    std::string CloseReason() const;
  };

  class Connection {
   public:
    Connection(RawRelay& relay, boost::asio::ip::tcp::socket socket);
    ~Connection();
    // Reads the upgrade request up to its blank line; its Sec-WebSocket-Key (empty if none).
    std::string ReadRequest();
    // Reads the request and answers it with a proper 101.
    void Upgrade();
    void Send(std::string_view bytes);
    // Each byte in its own write (with Nagle off, so mostly in its own segment).
    void Trickle(std::string_view bytes);
    // The next frame the client sends; none when the connection ended or the deadline passed.
    std::optional<ClientFrame> ReadFrame(std::chrono::milliseconds deadline = 5s);
    // Reads (and drops) until the client ends the connection; true when it did in time.
    bool WaitUntilClientIsGone(std::chrono::milliseconds deadline = 10s);
    // An orderly end (FIN) or an abrupt one (RST).
    void Close();
    void Reset();
    const std::string& request() const { return request_; }

   private:
    // Reads until `inbox_` holds at least `count` bytes; false when the connection ended or the
    // deadline passed.
    bool Fill(std::size_t count, std::chrono::milliseconds deadline);

    RawRelay& relay_;
    boost::asio::ip::tcp::socket socket_;
    std::string inbox_;
    std::string request_;
  };

  RawRelay();
  ~RawRelay();
  std::uint16_t port() const { return port_; }
  // The next client connection, or none before the deadline.
  std::unique_ptr<Connection> Accept(std::chrono::milliseconds deadline = 5s);
  // A relay that goes away and comes back on the same port; meanwhile connections are refused
  // and no other test's socket can take the port.
  void StopListening();
  void Listen();

 private:
  friend class Connection;
  // Runs the io_context until `done` or the deadline; on timeout `cancel` is called and the
  // step is run to its end, so no handler outlives its caller. False on timeout.
  template <class Cancel>
  bool RunUntil(const bool& done, std::chrono::milliseconds deadline, Cancel cancel);

  boost::asio::io_context io_;
  // Bound to the port for the relay's whole life and never listening, so the port stays ours
  // while the listener is closed (a port merely closed can be taken by any socket meanwhile).
  boost::asio::ip::tcp::socket portHolder_;
  std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
  std::uint16_t port_ = 0;
};

}  // namespace vantrel::testing
