// The relay client's network side: one thread running an io_context with the connection loop
// (connect, receive, wait, retry) as a coroutine. It shares nothing with the main thread but
// the locked state and the hand-off queue, which it reaches through its owner link so that it
// can outlive the component; shutdown reaches it by posting onto its executor.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <typeinfo>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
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
#include "relay/lenient_text_layer.hpp"
#include "relay/text_rules.hpp"
#include "relay/utf8_text.hpp"
#include "relay/web_socket_client.hpp"
#include "vorn/core/type_name.hpp"

namespace vantrel {
namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using TextLayer = relay::LenientTextLayer<tcp::socket>;
using Socket = websocket::stream<relay::CloseReplyLayer<TextLayer>>;

constexpr auto kAwait = net::as_tuple(net::use_awaitable);
// Beast's handshake limit bounds the opening handshake; the closing one is ours to bound
// (Beast times it only while a read of its own is waiting), with the same limit. Idle
// connections have no limit and no pings.
constexpr std::chrono::seconds kHandshakeTimeout{5};
constexpr std::chrono::seconds kClosingTimeout = kHandshakeTimeout;
// How often a wait looks at a wait clock that is not the steady clock.
constexpr std::chrono::milliseconds kWaitClockPoll{1};

std::atomic<int> networkThreadsRunning{0};

// How an attempt ended: normally (empty failure), cancelled, or with a failure text
// ("kind: message", always valid UTF-8: hosts and messages may carry any bytes).
struct AttemptEnd {
  bool cancelled = false;
  std::string failure;
  static AttemptEnd Normal() { return {}; }
  static AttemptEnd Cancelled() { return {true, {}}; }
  static AttemptEnd Failed(std::string_view kind, std::string_view message) {
    return {false, relay::ValidUtf8(fmt::format("{}: {}", kind, message))};
  }
};

constexpr std::string_view kWebSocketError = "WebSocketError";

std::string FailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return relay::ValidUtf8(fmt::format("{}: {}", vorn::ShortTypeName(typeid(e)), e.what()));
  } catch (...) {
  }
  return "exception: unknown failure";
}

}  // namespace

// The wait between attempts: at least 0.2 s (also for 0 and negative settings), at most an
// hour (a huge setting would overflow the timer into no wait at all); not a number means the
// default second.
std::chrono::nanoseconds VantrelVornWebSocketClient::ReconnectDelay(float seconds) {
  const double clamped = std::isnan(seconds) ? 1.0
                                             : std::clamp<double>(seconds, kMinimumReconnectDelaySeconds,
                                                                  kMaximumReconnectDelaySeconds);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(clamped));
}

int VantrelVornWebSocketClient::NetworkThreadsRunning() { return networkThreadsRunning.load(); }

struct VantrelVornWebSocketClient::Network {
  Network(VantrelVornWebSocketClient& owner, WaitClock clock) : _owner(&owner), _waitClock(std::move(clock)) {}

  // Runs `f(owner)` under the owner lock while the component is there; false once it is not.
  template <class F>
  bool WithOwner(F&& f) {
    std::lock_guard lock(_ownerLock);
    if (!_owner) return false;
    f(*_owner);
    return true;
  }
  // Main thread, at shutdown: from here on this side reaches nothing of the component.
  void Detach() {
    std::lock_guard lock(_ownerLock);
    _owner = nullptr;
  }

  // On the network thread: ends whatever the loop is waiting for. Failures are swallowed;
  // the loop sees the cancelled token when it resumes.
  void Abort() {
    boost::system::error_code ignored;
    if (_activeSocket) boost::beast::get_lowest_layer(*_activeSocket).close(ignored);
    if (_activeResolver) _activeResolver->cancel();
    if (_activeDelay) _activeDelay->cancel();
  }

  // Starts the loop; a failure that escapes it is counted like a failed attempt and the loop
  // starts again after the delay, so the status never freezes.
  void Spawn(std::stop_token token, bool waitFirst) {
    net::co_spawn(io, RunConnectionLoopAsync(token, waitFirst), [this, token](std::exception_ptr failure) {
      if (!failure || token.stop_requested()) return;
      RecordFailure(FailureText(failure));
      Spawn(token, true);
    });
  }

  net::awaitable<void> RunConnectionLoopAsync(std::stop_token token, bool waitFirst);
  net::awaitable<AttemptEnd> RunAttemptAsync(const ConnectionSettings& settings, std::stop_token token);
  net::awaitable<AttemptEnd> ReceiveLoopAsync(Socket& socket, std::stop_token token, std::int64_t maxMessageBytes);
  net::awaitable<bool> WaitAsync(std::chrono::nanoseconds delay, std::stop_token token);
  void RecordFailure(const std::string& failure);
  void StartClosingDeadline(std::uint16_t closeCode);
  std::string ClosingTimeoutText(std::int64_t maxMessageBytes) const;

  // The component may be destroyed while this thread still runs (a lookup cannot be
  // interrupted), so it is reached only under this lock, and not at all once detached.
  std::mutex _ownerLock;
  VantrelVornWebSocketClient* _owner;
  const WaitClock _waitClock;
  net::io_context io{1};
  // Network thread only: what Abort must reach. `_activeSocket` is the socket of the current
  // attempt (set and cleared by the loop, closed by Abort on the same thread).
  Socket* _activeSocket = nullptr;
  tcp::resolver* _activeResolver = nullptr;
  net::steady_timer* _activeDelay = nullptr;
  std::string _endpoint;  // of the current attempt
  // The closing handshake of the current attempt: started by the first close frame written,
  // given up after kClosingTimeout by closing the socket.
  net::steady_timer _closingDeadline{io};
  std::uint64_t _attempt = 0;
  bool _closing = false;
  bool _closingTimedOut = false;
  std::uint16_t _closeCode = 0;
};

// The preview's source is at most this long: assigning it never allocates.
VantrelVornWebSocketClient::VantrelVornWebSocketClient() { _lastPayloadPreview.reserve(relay::kPreviewLength * 4); }

VantrelVornWebSocketClient::~VantrelVornWebSocketClient() { Shutdown(); }

void VantrelVornWebSocketClient::Start() {
  TakeOverSettings();
  _lifetimeTokenSource.emplace();
  _connectionLoopTask = std::make_shared<Network>(*this, _waitClock);
  _connectionLoopTask->Spawn(_lifetimeTokenSource->get_token(), false);
  ++networkThreadsRunning;
  // Connecting, receiving and waiting to retry happen here, never in a frame. Detached:
  // shutdown must not wait for it. It holds the network side until its loop has
  // ended, and is usually the last to let go, so the network side is freed on its own thread.
  std::thread([network = _connectionLoopTask]() mutable {
    network->io.run();
    network.reset();
    --networkThreadsRunning;
  }).detach();
}

void VantrelVornWebSocketClient::Shutdown() {
  if (!_lifetimeTokenSource) return;
  _lifetimeTokenSource->request_stop();
  _connectionLoopTask->Detach();
  try {
    // A plain pointer: the posted step runs only inside io.run(), while the thread holds the
    // network side, and a second owner here would keep it alive through its own queue.
    net::post(_connectionLoopTask->io, [network = _connectionLoopTask.get()] { network->Abort(); });
  } catch (...) {
    // Nothing to dispose is better than failing a shutdown.
  }
  _connectionLoopTask.reset();
  _lifetimeTokenSource.reset();
  // The loop can no longer say so itself: it is detached.
  std::lock_guard lock(_stateLock);
  _connectionStatus = "stopped";
}

VantrelVornWebSocketClient::ConnectionSettings VantrelVornWebSocketClient::ReadSettings() const {
  std::lock_guard lock(_stateLock);
  return _settings;
}

void VantrelVornWebSocketClient::Network::RecordFailure(const std::string& failure) {
  WithOwner([&](VantrelVornWebSocketClient& client) {
    std::lock_guard lock(client._stateLock);
    ++client._errorCount;
    client._lastError = failure;
    client._connectionStatus = "error";
    client._endpoint = _endpoint;
  });
}

net::awaitable<void> VantrelVornWebSocketClient::Network::RunConnectionLoopAsync(std::stop_token token,
                                                                                 bool waitFirst) {
  for (bool retry = waitFirst; !token.stop_requested(); retry = true) {
    ConnectionSettings settings;
    if (!WithOwner([&](VantrelVornWebSocketClient& client) { settings = client.ReadSettings(); })) co_return;
    if (retry) {
      if (!WithOwner([](VantrelVornWebSocketClient& client) {
            std::lock_guard lock(client._stateLock);
            ++client._reconnectAttemptCount;
            client._connectionStatus = "disconnected";
          }))
        co_return;
      if (!co_await WaitAsync(ReconnectDelay(settings.reconnectDelaySeconds), token)) co_return;
      if (!WithOwner([&](VantrelVornWebSocketClient& client) { settings = client.ReadSettings(); })) co_return;
    }
    _endpoint = relay::BuildEndpoint(settings.host, settings.port, settings.path);
    if (!WithOwner([&](VantrelVornWebSocketClient& client) { client.SetStatus(_endpoint, "connecting", std::nullopt); }))
      co_return;

    AttemptEnd end;
    try {
      end = co_await RunAttemptAsync(settings, token);
    } catch (const std::exception& e) {
      end = AttemptEnd::Failed(vorn::ShortTypeName(typeid(e)), e.what());
    }
    _activeSocket = nullptr;
    if (end.cancelled || token.stop_requested()) co_return;
    if (!end.failure.empty()) RecordFailure(end.failure);
  }
}

// False when cancelled. With a wait clock of its own the wait looks at that clock every
// millisecond, so a test moving the clock ends it.
net::awaitable<bool> VantrelVornWebSocketClient::Network::WaitAsync(std::chrono::nanoseconds delay,
                                                                    std::stop_token token) {
  net::steady_timer timer(co_await net::this_coro::executor);
  _activeDelay = &timer;
  struct ClearOnExit {
    net::steady_timer*& slot;
    ~ClearOnExit() { slot = nullptr; }
  } clearOnExit{_activeDelay};
  if (!_waitClock) {
    timer.expires_after(delay);
    const auto [error] = co_await timer.async_wait(kAwait);
    co_return !error && !token.stop_requested();
  }
  // The clock is the component owner's: it is read only while the component is there.
  std::chrono::steady_clock::time_point now;
  const auto readClock = [&] { return WithOwner([&](VantrelVornWebSocketClient&) { now = _waitClock(); }); };
  if (!readClock()) co_return false;
  const auto until = now + delay;
  while (readClock()) {
    if (now >= until) co_return true;
    timer.expires_after(kWaitClockPoll);
    const auto [error] = co_await timer.async_wait(kAwait);
    if (error || token.stop_requested()) co_return false;
  }
  co_return false;
}

void VantrelVornWebSocketClient::Network::StartClosingDeadline(std::uint16_t closeCode) {
  if (_closing) return;
  _closing = true;
  _closeCode = closeCode;
  _closingDeadline.expires_after(kClosingTimeout);
  _closingDeadline.async_wait([this, attempt = _attempt](boost::system::error_code error) {
    if (error || attempt != _attempt || !_activeSocket) return;
    _closingTimedOut = true;
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(*_activeSocket).close(ignored);
  });
}

std::string VantrelVornWebSocketClient::Network::ClosingTimeoutText(std::int64_t maxMessageBytes) const {
  if (_closeCode == websocket::close_code::too_big)
    return fmt::format("a message grew past MaxMessageBytes ({} bytes)", maxMessageBytes);
  if (_closeCode == kCloseReplyCode)
    return fmt::format("the relay did not end the connection within {} s of its close", kClosingTimeout.count());
  return fmt::format("receive failed: the connection failed (close {}) and the relay did not end it within {} s",
                     _closeCode, kClosingTimeout.count());
}

net::awaitable<AttemptEnd> VantrelVornWebSocketClient::Network::RunAttemptAsync(const ConnectionSettings& settings,
                                                                                  std::stop_token token) {
  const std::string& endpoint = _endpoint;
  std::string uriError;
  const std::optional<relay::ConnectTarget> target = relay::ParseEndpoint(endpoint, uriError);
  if (!target) co_return AttemptEnd::Failed("UriFormatError", uriError);

  const auto executor = co_await net::this_coro::executor;
  Socket socket(executor);
  _activeSocket = &socket;
  ++_attempt;
  _closing = false;
  _closingTimedOut = false;
  struct ClearOnExit {
    Network& network;
    ~ClearOnExit() {
      network._activeSocket = nullptr;
      network._closingDeadline.cancel();
    }
  } clearOnExit{*this};

  socket.set_option(websocket::stream_base::timeout{kHandshakeTimeout, websocket::stream_base::none(), false});
  socket.read_message_max(static_cast<std::uint64_t>(settings.maxMessageBytes));
  socket.control_callback([&socket](websocket::frame_type kind, boost::beast::string_view) {
    if (kind == websocket::frame_type::close)
      socket.next_layer().ReplaceNextCloseReply(kCloseReplyCode, kCloseReplyReason);
  });
  socket.next_layer().OnCloseWritten([this](std::uint16_t code) { StartClosingDeadline(code); });

  // Numeric hosts skip the resolver. A lookup cannot be interrupted once started; shutdown
  // leaves this thread to finish it.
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

  if (!WithOwner([&](VantrelVornWebSocketClient& client) { client.SetStatus(endpoint, "connected", std::string_view{}); }))
    co_return AttemptEnd::Cancelled();
  co_return co_await ReceiveLoopAsync(socket, token, settings.maxMessageBytes);
}

net::awaitable<AttemptEnd> VantrelVornWebSocketClient::Network::ReceiveLoopAsync(Socket& socket,
                                                                                   std::stop_token token,
                                                                                   std::int64_t maxMessageBytes) {
  // One receive buffer for every frame of this connection; messages are joined elsewhere.
  std::vector<char> receiveBuffer(kReceiveBufferBytes);
  TextLayer& textLayer = socket.next_layer().next_layer();
  while (!token.stop_requested() && socket.is_open()) {
    std::string message;
    if (!WithOwner([&](VantrelVornWebSocketClient& client) { message = client.TakeMessageBuffer(); }))
      co_return AttemptEnd::Cancelled();
    do {
      const auto [receiveError, bytes] = co_await socket.async_read_some(net::buffer(receiveBuffer), kAwait);
      if (token.stop_requested()) co_return AttemptEnd::Cancelled();
      // The closing handshake took too long and was given up; what started it is the failure.
      if (receiveError && _closingTimedOut)
        co_return AttemptEnd::Failed(kWebSocketError, ClosingTimeoutText(maxMessageBytes));
      // The server closed; our close reply is already on the wire (see CloseReplyLayer).
      if (receiveError == websocket::error::closed) co_return AttemptEnd::Normal();
      if (receiveError == websocket::error::message_too_big)
        co_return AttemptEnd::Failed(kWebSocketError,
                                     fmt::format("a message grew past MaxMessageBytes ({} bytes)", maxMessageBytes));
      if (receiveError)
        co_return AttemptEnd::Failed(kWebSocketError, fmt::format("receive failed: {}", receiveError.message()));
      message.append(receiveBuffer.data(), bytes);
    } while (!socket.is_message_done());
    // Binary messages are not relay messages. Text is decoded leniently: invalid bytes become
    // U+FFFD and the message is kept.
    if (!textLayer.TakeMessageWasText()) continue;
    relay::ReplaceInvalidUtf8(message);
    if (!WithOwner([&](VantrelVornWebSocketClient& client) { client.EnqueueMainThread(std::move(message)); }))
      co_return AttemptEnd::Cancelled();
  }
  co_return token.stop_requested() ? AttemptEnd::Cancelled() : AttemptEnd::Normal();
}

}  // namespace vantrel
