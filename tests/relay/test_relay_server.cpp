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

TestRelayServer::TestRelayServer() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
}

std::uint16_t TestRelayServer::UnusedPort() {
  net::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();  // closed again when `probe` goes
}

void TestRelayServer::RunUntil(const bool& done, const std::function<void()>& abort,
                               std::chrono::milliseconds deadline) {
  io_.restart();
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done && std::chrono::steady_clock::now() < until) io_.run_one_until(until);
  if (done) return;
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
  if (error) throw beast::system_error(error);
  auto connection = std::make_unique<Connection>(*this, std::move(socket));
  if (handshake) connection->AcceptHandshake();
  return connection;
}

TestRelayServer::Connection::Connection(TestRelayServer& server, tcp::socket socket)
    : server_(server), ws_(std::move(socket)) {}

void TestRelayServer::Connection::AcceptHandshake() {
  beast::flat_buffer buffer;
  beast::http::request<beast::http::empty_body> request;
  bool done = false;
  beast::error_code error;
  beast::http::async_read(ws_.next_layer(), buffer, request, [&](beast::error_code ec, std::size_t) {
    error = ec;
    done = true;
  });
  Run(done);
  if (error) throw beast::system_error(error);
  requestTarget_ = std::string(request.target());
  done = false;
  ws_.async_accept(request, [&](beast::error_code ec) {
    error = ec;
    done = true;
  });
  Run(done);
  if (error) throw beast::system_error(error);
}

void TestRelayServer::Connection::SendText(std::string_view text) {
  ws_.text(true);
  bool done = false;
  beast::error_code error;
  ws_.async_write(net::buffer(text), [&](beast::error_code ec, std::size_t) {
    error = ec;
    done = true;
  });
  Run(done);
  if (error) throw beast::system_error(error);
}

void TestRelayServer::Connection::SendBinary(std::string_view bytes) {
  ws_.binary(true);
  bool done = false;
  beast::error_code error;
  ws_.async_write(net::buffer(bytes), [&](beast::error_code ec, std::size_t) {
    error = ec;
    done = true;
  });
  Run(done);
  ws_.text(true);
  if (error) throw beast::system_error(error);
}

beast::error_code TestRelayServer::Connection::SendFrames(const std::vector<std::string>& frames) {
  ws_.text(true);
  ws_.auto_fragment(false);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    bool done = false;
    beast::error_code error;
    ws_.async_write_some(i + 1 == frames.size(), net::buffer(frames[i]), [&](beast::error_code ec, std::size_t) {
      error = ec;
      done = true;
    });
    Run(done);
    if (error) return error;
  }
  return {};
}

websocket::close_reason TestRelayServer::Connection::CloseAndReadReply(websocket::close_code code,
                                                                       std::string_view reason) {
  bool done = false;
  beast::error_code error;
  ws_.async_close(websocket::close_reason(code, reason), [&](beast::error_code ec) {
    error = ec;
    done = true;
  });
  Run(done);
  // Beast's close waits for the client's close frame and keeps it.
  if (error) throw beast::system_error(error);
  return ws_.reason();
}

bool TestRelayServer::Connection::WaitUntilClientIsGone() {
  beast::flat_buffer buffer;
  bool done = false;
  ws_.async_read(buffer, [&](beast::error_code, std::size_t) { done = true; });
  try {
    Run(done);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

}  // namespace vantrel::testing
