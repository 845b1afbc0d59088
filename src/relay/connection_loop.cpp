// The relay client's network side: one thread running an io_context with the connection loop
// (connect, receive, wait, retry) as a coroutine. It shares nothing with the main thread but
// the locked state and the hand-off queue; shutdown reaches it by posting onto its executor.
#include <chrono>
#include <cmath>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include "relay/close_reply_layer.hpp"
#include "relay/endpoint.hpp"
#include "relay/web_socket_client.hpp"

namespace vantrel {
namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using Socket = websocket::stream<relay::CloseReplyLayer<tcp::socket>>;

constexpr auto kAwait = net::as_tuple(net::use_awaitable);
// Beast's handshake limit also bounds the closing handshake, so a peer that stops answering
// cannot hold an attempt open for ever. Idle connections have no limit and no pings.
constexpr std::chrono::seconds kHandshakeTimeout{5};
constexpr float kMinimumReconnectDelaySeconds = 0.2f;

// How an attempt ended: normally (empty failure), cancelled, or with a failure text
// ("kind: message").
struct AttemptEnd {
  bool cancelled = false;
  std::string failure;
  static AttemptEnd Normal() { return {}; }
  static AttemptEnd Cancelled() { return {true, {}}; }
  static AttemptEnd Failed(std::string_view kind, std::string_view message) {
    return {false, fmt::format("{}: {}", kind, message)};
  }
};

constexpr std::string_view kWebSocketError = "WebSocketError";

}  // namespace

struct VantrelVornWebSocketClient::Network {
  explicit Network(VantrelVornWebSocketClient& owner) : client(owner) {}

  // On the network thread: ends whatever the loop is waiting for. Failures are swallowed;
  // the loop sees the cancelled token when it resumes.
  void Abort() {
    boost::system::error_code ignored;
    if (_activeSocket) boost::beast::get_lowest_layer(*_activeSocket).close(ignored);
    if (_activeResolver) _activeResolver->cancel();
    if (_activeDelay) _activeDelay->cancel();
  }

  net::awaitable<void> RunConnectionLoopAsync(std::stop_token token);
  net::awaitable<AttemptEnd> RunAttemptAsync(const ConnectionSettings& settings, const std::string& endpoint,
                                             std::stop_token token);
  net::awaitable<AttemptEnd> ReceiveLoopAsync(Socket& socket, std::stop_token token, std::int64_t maxMessageBytes);

  VantrelVornWebSocketClient& client;
  net::io_context io{1};
  // Network thread only: what Abort must reach. `_activeSocket` is the socket of the current
  // attempt (set and cleared by the loop, closed by Abort on the same thread).
  Socket* _activeSocket = nullptr;
  tcp::resolver* _activeResolver = nullptr;
  net::steady_timer* _activeDelay = nullptr;
};

VantrelVornWebSocketClient::VantrelVornWebSocketClient() = default;

VantrelVornWebSocketClient::~VantrelVornWebSocketClient() { Shutdown(); }

void VantrelVornWebSocketClient::Start() {
  TakeOverSettings();
  _lifetimeTokenSource.emplace();
  _network = std::make_unique<Network>(*this);
  net::co_spawn(_network->io, _network->RunConnectionLoopAsync(_lifetimeTokenSource->get_token()), net::detached);
  _connectionLoopTask = std::thread([network = _network.get()] { network->io.run(); });
}

void VantrelVornWebSocketClient::Shutdown() {
  if (!_lifetimeTokenSource) return;
  _lifetimeTokenSource->request_stop();
  try {
    net::post(_network->io, [network = _network.get()] { network->Abort(); });
  } catch (...) {
    // Nothing to dispose is better than failing a shutdown.
  }
  if (_connectionLoopTask.joinable()) _connectionLoopTask.join();
  _network.reset();
  _lifetimeTokenSource.reset();
}

VantrelVornWebSocketClient::ConnectionSettings VantrelVornWebSocketClient::ReadSettings() const {
  std::lock_guard lock(_stateLock);
  return _settings;
}

net::awaitable<void> VantrelVornWebSocketClient::Network::RunConnectionLoopAsync(std::stop_token token) {
  const auto executor = co_await net::this_coro::executor;
  while (!token.stop_requested()) {
    const ConnectionSettings settings = client.ReadSettings();
    const std::string endpoint = relay::BuildEndpoint(settings.host, settings.port, settings.path);
    client.SetStatus(endpoint, "connecting", std::nullopt);

    AttemptEnd end;
    try {
      end = co_await RunAttemptAsync(settings, endpoint, token);
    } catch (const std::exception& e) {
      end = AttemptEnd::Failed("exception", e.what());
    }
    _activeSocket = nullptr;
    if (end.cancelled || token.stop_requested()) break;
    if (!end.failure.empty()) {
      std::lock_guard lock(client._stateLock);
      ++client._errorCount;
      client._lastError = end.failure;
      client._connectionStatus = "error";
      client._endpoint = endpoint;
    }
    {
      std::lock_guard lock(client._stateLock);
      ++client._reconnectAttemptCount;
      client._connectionStatus = "disconnected";
    }
    const float delaySeconds = std::max(kMinimumReconnectDelaySeconds, settings.reconnectDelaySeconds);
    net::steady_timer delay(executor, std::chrono::duration_cast<net::steady_timer::duration>(
                                          std::chrono::duration<double>(std::isfinite(delaySeconds) ? delaySeconds
                                                                                                    : 1.0)));
    _activeDelay = &delay;
    co_await delay.async_wait(kAwait);
    _activeDelay = nullptr;
  }
  std::lock_guard lock(client._stateLock);
  client._connectionStatus = "stopped";
}

net::awaitable<AttemptEnd> VantrelVornWebSocketClient::Network::RunAttemptAsync(const ConnectionSettings& settings,
                                                                                  const std::string& endpoint,
                                                                                  std::stop_token token) {
  std::string uriError;
  const std::optional<relay::ConnectTarget> target = relay::ParseEndpoint(endpoint, uriError);
  if (!target) co_return AttemptEnd::Failed("UriFormatError", uriError);

  const auto executor = co_await net::this_coro::executor;
  Socket socket(executor);
  _activeSocket = &socket;
  struct ClearOnExit {
    Socket*& slot;
    ~ClearOnExit() { slot = nullptr; }
  } clearOnExit{_activeSocket};

  socket.set_option(websocket::stream_base::timeout{kHandshakeTimeout, websocket::stream_base::none(), false});
  socket.read_message_max(static_cast<std::uint64_t>(settings.maxMessageBytes));
  socket.control_callback([&socket](websocket::frame_type kind, boost::beast::string_view) {
    if (kind == websocket::frame_type::close)
      socket.next_layer().ReplaceNextCloseReply(kCloseReplyCode, kCloseReplyReason);
  });

  // Numeric hosts skip the resolver, whose lookups cannot be interrupted once started.
  std::vector<tcp::endpoint> endpoints;
  boost::system::error_code addressError;
  const net::ip::address address = net::ip::make_address(target->host, addressError);
  if (!addressError) {
    endpoints.emplace_back(address, target->port);
  } else {
    tcp::resolver resolver(executor);
    _activeResolver = &resolver;
    const auto [resolveError, results] = co_await resolver.async_resolve(target->host, std::to_string(target->port), kAwait);
    _activeResolver = nullptr;
    if (token.stop_requested()) co_return AttemptEnd::Cancelled();
    if (resolveError)
      co_return AttemptEnd::Failed(kWebSocketError,
                                   fmt::format("cannot resolve host '{}': {}", target->host, resolveError.message()));
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  }

  if (token.stop_requested()) co_return AttemptEnd::Cancelled();
  const auto [connectError, connected] =
      co_await net::async_connect(boost::beast::get_lowest_layer(socket), endpoints, kAwait);
  if (token.stop_requested()) co_return AttemptEnd::Cancelled();
  if (connectError)
    co_return AttemptEnd::Failed(kWebSocketError,
                                 fmt::format("cannot connect to {}: {}", target->hostHeader, connectError.message()));
  (void)connected;

  const auto [handshakeError] = co_await socket.async_handshake(target->hostHeader, target->requestTarget, kAwait);
  if (token.stop_requested()) co_return AttemptEnd::Cancelled();
  if (handshakeError)
    co_return AttemptEnd::Failed(kWebSocketError, fmt::format("handshake with {} failed: {}", endpoint,
                                                              handshakeError.message()));

  client.SetStatus(endpoint, "connected", std::string_view{});
  co_return co_await ReceiveLoopAsync(socket, token, settings.maxMessageBytes);
}

net::awaitable<AttemptEnd> VantrelVornWebSocketClient::Network::ReceiveLoopAsync(Socket& socket,
                                                                                   std::stop_token token,
                                                                                   std::int64_t maxMessageBytes) {
  // One receive buffer for every frame of this connection; messages are joined elsewhere.
  std::vector<char> receiveBuffer(kReceiveBufferBytes);
  while (!token.stop_requested() && socket.is_open()) {
    std::string message = client.TakeMessageBuffer();
    do {
      const auto [receiveError, bytes] = co_await socket.async_read_some(net::buffer(receiveBuffer), kAwait);
      if (token.stop_requested()) co_return AttemptEnd::Cancelled();
      // The server closed; our close reply is already on the wire (see CloseReplyLayer).
      if (receiveError == websocket::error::closed) co_return AttemptEnd::Normal();
      if (receiveError == websocket::error::message_too_big)
        co_return AttemptEnd::Failed(kWebSocketError,
                                     fmt::format("a message grew past MaxMessageBytes ({} bytes)", maxMessageBytes));
      if (receiveError)
        co_return AttemptEnd::Failed(kWebSocketError, fmt::format("receive failed: {}", receiveError.message()));
      message.append(receiveBuffer.data(), bytes);
    } while (!socket.is_message_done());
    // Binary messages are not relay messages.
    if (socket.got_text()) client.EnqueueMainThread(std::move(message));
  }
  co_return token.stop_requested() ? AttemptEnd::Cancelled() : AttemptEnd::Normal();
}

}  // namespace vantrel
