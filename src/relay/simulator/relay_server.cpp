#include "relay/simulator/relay_server.hpp"

#include <deque>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

namespace vantrel::relay::simulator {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {
// A client that falls this far behind is dropped rather than buffered for ever.
constexpr std::size_t kMaxQueuedMessages = 4096;
// Messages due are collected this often; at 64 Hz that is at most a few per tick.
constexpr std::chrono::milliseconds kTick{4};
}  // namespace

// One client: reads its HTTP upgrade, checks the path, then writes the queued messages one
// after another while a read stays pending (so pings and the client's close are answered).
class RelayServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(RelayServer& server, tcp::socket socket) : server_(server), ws_(std::move(socket)) {}

  void Run() {
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void Send(const std::shared_ptr<const SimulatedMessage>& message) {
    if (!open_) return;
    if (queue_.size() >= kMaxQueuedMessages) return Drop();
    queue_.push_back(message);
    if (queue_.size() == 1) Write();
  }

  void Drop() {
    open_ = false;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  // A going-away close once the write in flight (if any) is done; Beast allows one at a time.
  void Close() {
    if (!open_) return Drop();
    open_ = false;
    closing_ = true;
    if (queue_.empty()) SendClose();
  }

 private:
  void OnRequest(beast::error_code ec) {
    if (ec) return;
    const std::string_view target(request_.target().data(), request_.target().size());
    if (target.substr(0, target.find('?')) != server_.options_.path || !websocket::is_upgrade(request_)) {
      // Not our endpoint: say so in HTTP and hang up.
      auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found, request_.version());
      response->set(http::field::content_type, "text/plain");
      response->body() = fmt::format("no relay at {}; it is at {}\n", target, server_.options_.path);
      response->prepare_payload();
      http::async_write(ws_.next_layer(), *response,
                        [self = shared_from_this(), response](beast::error_code, std::size_t) { self->Drop(); });
      return;
    }
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(request_, [self = shared_from_this()](beast::error_code acceptError) {
      if (acceptError) return;
      self->open_ = true;
      self->server_.Joined(self);
      self->Read();
    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Leave();
      self->buffer_.consume(self->buffer_.size());  // clients have nothing to say
      self->Read();
    });
  }

  void Write() {
    const auto& message = queue_.front();
    ws_.binary(message->binary);
    ws_.async_write(net::buffer(message->text), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Leave();
      self->queue_.pop_front();
      if (self->closing_)
        self->SendClose();
      else if (!self->queue_.empty())
        self->Write();
    });
  }

  void SendClose() {
    queue_.clear();
    ws_.async_close(websocket::close_reason(websocket::close_code::going_away, "relay stopping"),
                    [self = shared_from_this()](beast::error_code) { self->Drop(); });
  }

  void Leave() {
    open_ = false;
    queue_.clear();
    server_.Left(shared_from_this());
  }

  RelayServer& server_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  http::request<http::empty_body> request_;
  std::deque<std::shared_ptr<const SimulatedMessage>> queue_;
  bool open_ = false;
  bool closing_ = false;
};

RelayServer::RelayServer(net::io_context& io, Options options, MessageSource& source)
    : options_(std::move(options)),
      source_(source),
      acceptor_(io, tcp::endpoint(net::ip::make_address(options_.host), options_.port)),
      ticker_(io) {
  port_ = acceptor_.local_endpoint().port();
}

RelayServer::~RelayServer() = default;

std::string RelayServer::url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return fmt::format("ws://{}{}{}:{}{}", v6 ? "[" : "", options_.host, v6 ? "]" : "", port_, options_.path);
}

void RelayServer::Start() {
  startedAt_ = std::chrono::steady_clock::now();
  Accept();
  Tick();
}

void RelayServer::Stop() {
  stopped_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  ticker_.cancel();
  for (const auto& session : std::set(sessions_)) session->Close();
  sessions_.clear();
}

void RelayServer::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopped_) return;
    if (!ec) std::make_shared<Session>(*this, std::move(socket))->Run();
    Accept();
  });
}

void RelayServer::Tick() {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
  due_.clear();
  source_.Advance(elapsed, due_);
  for (SimulatedMessage& message : due_) {
    const auto shared = std::make_shared<const SimulatedMessage>(std::move(message));
    // Before the sends: a send may reach the client at once, and what it stamps on arrival
    // must not come before this.
    if (onPublished) onPublished(*shared);
    for (const auto& session : sessions_) session->Send(shared);
    ++sentCount_;
  }
  ticker_.expires_after(kTick);
  ticker_.async_wait([this](beast::error_code ec) {
    if (!ec && !stopped_) Tick();
  });
}

void RelayServer::Joined(const std::shared_ptr<Session>& session) {
  if (stopped_) return session->Drop();
  sessions_.insert(session);
  if (onClientCountChanged) onClientCountChanged(clientCount());
}

void RelayServer::Left(const std::shared_ptr<Session>& session) {
  if (sessions_.erase(session) && onClientCountChanged && !stopped_) onClientCountChanged(clientCount());
}

}  // namespace vantrel::relay::simulator
