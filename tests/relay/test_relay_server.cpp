/*
 * Drives a WebSocket server step by step for a test. A step starts one asynchronous operation
 * whose handler stores the error and sets a flag, and RunUntil turns the io_context until that
 * flag is set. Connection operations reach it through Step and Run and share the server's
 * io_context, so a connection must not outlive its server. A step that times out throws
 * std::runtime_error; other failures are thrown as beast::system_error or handed back to the
 * caller.
 */
#include "test_relay_server.hpp"

#include <stdexcept>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace vantrel::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

void ThrowIfFailed(const beast::error_code& error) {
  if (error) throw beast::system_error(error);
}

}  // namespace

// Port 0 lets the system pick a free port, which is then read back from the acceptor; its
// constructor already listens, so clients can connect before Accept is called.
TestRelayServer::TestRelayServer() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
}

RefusingPort::RefusingPort() : socket_(io_, tcp::v4()) {
  socket_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  port_ = socket_.local_endpoint().port();
}

void TestRelayServer::RunUntil(const bool& done, const std::function<void()>& abort,
                               std::chrono::milliseconds deadline) {
  // An io_context that ran out of work in an earlier step stays stopped, and run_one_until would
  // return at once without running a handler.
  io_.restart();
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done && std::chrono::steady_clock::now() < until) io_.run_one_until(until);
  if (done) return;
  // The abort must make the pending operation complete with an error: the loop after it has no
  // deadline and ends only when the handler sets done.
  abort();
  while (!done) io_.run_one();
  throw std::runtime_error("test relay server: step timed out");
}

void TestRelayServer::Connection::Run(const bool& done) {
  server_.RunUntil(done, [this] {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  });
}

std::unique_ptr<TestRelayServer::Connection> TestRelayServer::Accept(bool handshake) {
  tcp::socket socket(io_);
  bool done = false;
  beast::error_code error;
  acceptor_.async_accept(socket, [&](beast::error_code ec) {
    error = ec;
    done = true;
  });
  RunUntil(done, [this] { acceptor_.cancel(); });
  ThrowIfFailed(error);
  auto connection = std::make_unique<Connection>(*this, std::move(socket));
  if (handshake) connection->AcceptHandshake();
  return connection;
}

TestRelayServer::Connection::Connection(TestRelayServer& server, tcp::socket socket)
    : server_(server), ws_(std::move(socket)) {}

void TestRelayServer::Connection::AcceptHandshake() {
  beast::flat_buffer buffer;
  beast::http::request<beast::http::empty_body> request;
  // Reading the request by hand gives access to its target; async_accept then gets the parsed
  // request and only has to answer it.
  ThrowIfFailed(Step([&](auto handler) { beast::http::async_read(ws_.next_layer(), buffer, request, handler); }));
  requestTarget_ = std::string(request.target());
  ThrowIfFailed(Step([&](auto handler) { ws_.async_accept(request, handler); }));
}

void TestRelayServer::Connection::SendText(std::string_view text) {
  ws_.text(true);
  ThrowIfFailed(Step([&](auto handler) { ws_.async_write(net::buffer(text), handler); }));
}

void TestRelayServer::Connection::SendBinary(std::string_view bytes) {
  ws_.binary(true);
  const beast::error_code error = Step([&](auto handler) { ws_.async_write(net::buffer(bytes), handler); });
  // Text mode is restored before the error is thrown, so a failed write does not leave the stream
  // in binary mode.
  ws_.text(true);
  ThrowIfFailed(error);
}

beast::error_code TestRelayServer::Connection::SendFrames(const std::vector<std::string>& frames) {
  ws_.text(true);
  // With automatic fragmenting off, Beast does not split a large piece further, so each string
  // becomes one frame. For {"ab", "cd"} the first goes out with last false and the second with
  // last true; an empty list sends nothing.
  ws_.auto_fragment(false);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const bool last = i + 1 == frames.size();
    if (const beast::error_code error =
            Step([&](auto handler) { ws_.async_write_some(last, net::buffer(frames[i]), handler); }))
      return error;
  }
  return {};
}

websocket::close_reason TestRelayServer::Connection::CloseAndReadReply(websocket::close_code code,
                                                                       std::string_view reason) {
  // Beast's close waits for the client's close frame and keeps it.
  ThrowIfFailed(Step([&](auto handler) { ws_.async_close(websocket::close_reason(code, reason), handler); }));
  return ws_.reason();
}

bool TestRelayServer::Connection::WaitUntilClientIsGone() {
  beast::flat_buffer buffer;
  try {
    Step([&](auto handler) { ws_.async_read(buffer, handler); });
  } catch (const std::runtime_error&) {
    // Only a missed deadline lands here, and Run has closed the socket by then, so the connection
    // is of no use after a false.
    return false;
  }
  return true;
}

}  // namespace vantrel::testing
