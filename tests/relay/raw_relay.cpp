/*
 * Plays the server's side of WebSocket over plain TCP, one blocking step at a time. The relay
 * reserves a loopback port, and `Accept` turns a client into a `Connection`. Each read or write
 * starts an asynchronous operation and hands its done flag to `RunUntil`, which drives the shared
 * io_context. Received bytes collect in one inbox, from which `ReadRequest` and `ReadFrame` cut
 * their part, so early bytes wait for the next call. The request must be read before the first
 * frame. A connection refers to its relay, which has to outlive it.
 */
#include "raw_relay.hpp"

#include <unistd.h>

#include <array>
#include <fstream>
#include <thread>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <openssl/evp.h>

namespace vantrel::testing {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The header takes the shortest length form: one byte up to 125, the marker 126 and two bytes up
// to 65535, else 127 and eight bytes, high byte first. A length of 300 is written as 126, 0x01,
// 0x2C. `declaredLength` changes the header alone; the payload is appended as it is.
std::string Frame(std::uint8_t opcode, bool fin, std::string_view payload, std::optional<std::uint64_t> declaredLength) {
  const std::uint64_t length = declaredLength.value_or(payload.size());
  std::string frame;
  frame.push_back(static_cast<char>((fin ? 0x80 : 0x00) | (opcode & 0x0F)));
  if (length < 126) {
    frame.push_back(static_cast<char>(length));
  } else if (length <= 0xFFFF) {
    frame.push_back(static_cast<char>(126));
    for (int shift = 8; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  } else {
    frame.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFF));
  }
  frame.append(payload);
  return frame;
}

std::string TextFrame(std::string_view payload) { return Frame(kText, true, payload); }

// The code goes first, high byte first: 1000 becomes 0x03 0xE8. The reason is not cut, so one
// above 123 bytes gives a payload over the 125 that WebSocket allows a control frame.
std::string CloseFrame(std::uint16_t code, std::string_view reason) {
  std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  payload.append(reason);
  return Frame(kClose, true, payload);
}

// The suffix is the fixed one of the WebSocket standard. SHA-1 gives 20 bytes, which become 28
// Base64 characters; with the terminating zero that `EVP_EncodeBlock` adds, they fit the 64-byte
// buffer.
std::string AcceptKey(std::string_view requestKey) {
  const std::string input = std::string(requestKey) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &digestLength, EVP_sha1(), nullptr);
  std::array<unsigned char, 64> encoded{};
  const int encodedLength = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digestLength));
  return std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(encodedLength));
}

// The second number in statm counts resident pages, hence the product with the page size. The
// result is 0 if the file cannot be read.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0;
  std::size_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::uint16_t RawRelay::ClientFrame::CloseCode() const {
  // A close frame may have no code at all; 0 stands for that.
  if (payload.size() < 2) return 0;
  // The casts to unsigned keep a byte such as 0xE8 from being widened as a negative number and
  // spoiling the high byte.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]));
}

std::string RawRelay::ClientFrame::CloseReason() const { return payload.size() > 2 ? payload.substr(2) : std::string(); }

// Both sockets allow the shared address, and the listener binds while the holder does not
// listen, which the kernel allows; sockets binding any free port pass over a port bound so.
RawRelay::RawRelay() : portHolder_(io_) {
  portHolder_.open(tcp::v4());
  portHolder_.set_option(tcp::socket::reuse_address(true));
  // Port 0 lets the system choose. The chosen number must be read back before `Listen`, which
  // binds the same port.
  portHolder_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  port_ = portHolder_.local_endpoint().port();
  Listen();
}
RawRelay::~RawRelay() = default;

void RawRelay::Listen() {
  acceptor_.emplace(io_);
  const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port_);
  acceptor_->open(endpoint.protocol());
  acceptor_->set_option(tcp::acceptor::reuse_address(true));
  acceptor_->bind(endpoint);
  // From here the system completes connections by itself, so a client can connect before `Accept`
  // is called.
  acceptor_->listen();
}

void RawRelay::StopListening() { acceptor_.reset(); }

template <class Cancel>
bool RawRelay::RunUntil(const bool& done, std::chrono::milliseconds deadline, Cancel cancel) {
  // An io_context that ran out of work stays stopped, and `run_one` would then return at once
  // without running a handler.
  io_.restart();
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done && std::chrono::steady_clock::now() < until) io_.run_one_until(until);
  if (done) return true;
  // Handlers write to locals of the caller by reference. The cancelled operation must therefore
  // still deliver its handler before this returns, and the loop below waits for that without a
  // deadline.
  cancel();
  io_.restart();
  while (!done) io_.run_one();
  return false;
}

// Polled rather than waited for: a listener opened again on the same port may have taken its
// connection before any wait started, and an edge-triggered wait would not hear of it.
std::unique_ptr<RawRelay::Connection> RawRelay::Accept(std::chrono::milliseconds deadline) {
  if (!acceptor_) return nullptr;
  acceptor_->non_blocking(true);
  const auto until = std::chrono::steady_clock::now() + deadline;
  tcp::socket socket(io_);
  boost::system::error_code error;
  // Only would_block means that no client is there yet; another error leaves the loop and gives no
  // connection.
  while (acceptor_->accept(socket, error), error == net::error::would_block) {
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (error) return nullptr;
  socket.non_blocking(false);
  socket.set_option(tcp::no_delay(true));
  return std::make_unique<Connection>(*this, std::move(socket));
}

RawRelay::Connection::Connection(RawRelay& relay, tcp::socket socket) : relay_(relay), socket_(std::move(socket)) {}
RawRelay::Connection::~Connection() {
  boost::system::error_code ignored;
  socket_.close(ignored);
}

// Takes whatever arrives, so the inbox may end up with more than `count` bytes; the rest is kept.
// The deadline covers the whole call, as each round gets only the time left. On failure the bytes
// already received stay in the inbox.
bool RawRelay::Connection::Fill(std::size_t count, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (inbox_.size() < count) {
    std::array<char, 4096> chunk;
    bool done = false;
    boost::system::error_code error;
    std::size_t received = 0;
    socket_.async_read_some(net::buffer(chunk), [&](boost::system::error_code ec, std::size_t n) {
      error = ec;
      received = n;
      done = true;
    });
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!relay_.RunUntil(done, std::max(left, 0ms), [&] { socket_.cancel(); })) return false;
    if (error) return false;
    inbox_.append(chunk.data(), received);
  }
  return true;
}

std::string RawRelay::Connection::ReadRequest() {
  std::size_t end = std::string::npos;
  // Asking for one byte more than is there waits for any new data. Each wait has its own 5
  // seconds, so a slow client can take longer in total.
  while ((end = inbox_.find("\r\n\r\n")) == std::string::npos)
    if (!Fill(inbox_.size() + 1, 5s)) return {};
  request_ = inbox_.substr(0, end + 4);
  // Only the request is removed: frames sent right behind it stay for `ReadFrame`.
  inbox_.erase(0, end + 4);
  constexpr std::string_view kKeyHeader = "Sec-WebSocket-Key:";
  const std::size_t at = request_.find(kKeyHeader);
  if (at == std::string::npos) return {};
  std::size_t from = at + kKeyHeader.size();
  while (from < request_.size() && request_[from] == ' ') ++from;
  // The line end is found in any case, because the request ends with a blank line.
  return request_.substr(from, request_.find("\r\n", from) - from);
}

void RawRelay::Connection::Upgrade() {
  const std::string key = ReadRequest();
  Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
       AcceptKey(key) + "\r\n\r\n");
}

// A failed write is not reported; a test notices a lost client by its next read. The bytes need to
// live only for this call, since `RunUntil` finishes the write or its cancellation.
void RawRelay::Connection::Send(std::string_view bytes) {
  bool done = false;
  net::async_write(socket_, net::buffer(bytes.data(), bytes.size()), [&](boost::system::error_code, std::size_t) {
    done = true;
  });
  relay_.RunUntil(done, 5s, [&] { socket_.cancel(); });
}

void RawRelay::Connection::Trickle(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) Send(bytes.substr(i, 1));
}

// The inbox is cut only once the whole frame is there, so after a timeout another call starts
// again at the same frame. Each `Fill` gets the full deadline, so one call may wait longer than
// it.
std::optional<RawRelay::ClientFrame> RawRelay::Connection::ReadFrame(std::chrono::milliseconds deadline) {
  if (!Fill(2, deadline)) return std::nullopt;
  ClientFrame frame;
  // Looks into the inbox by index each time, because a `Fill` in between may move its storage.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(inbox_[i]); };
  frame.fin = (byte(0) & 0x80) != 0;
  frame.opcode = byte(0) & 0x0F;
  frame.masked = (byte(1) & 0x80) != 0;
  std::uint64_t length = byte(1) & 0x7F;
  std::size_t header = 2;
  const std::size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
  if (!Fill(header + extended, deadline)) return std::nullopt;
  if (extended) {
    length = 0;
    for (std::size_t i = 0; i < extended; ++i) length = (length << 8) | byte(header + i);
    header += extended;
  }
  const std::size_t maskAt = header;
  if (frame.masked) header += 4;
  // Frames above 16 MiB (1 << 24 bytes) are not waited for and count as no frame.
  if (length > (1u << 24) || !Fill(header + length, deadline)) return std::nullopt;
  frame.payload = inbox_.substr(header, length);
  // Payload byte i is combined with mask byte i % 4. The mask is still read from the inbox, so the
  // erase has to come after this.
  if (frame.masked)
    for (std::size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= inbox_[maskAt + i % 4];
  inbox_.erase(0, header + length);
  return frame;
}

bool RawRelay::Connection::WaitUntilClientIsGone(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    // Bytes left in the inbox would satisfy `Fill` at once, without a look at the socket.
    inbox_.clear();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (Fill(1, std::max(left, 0ms))) continue;
    // Fill fails on the end of the connection and on the deadline; only the first counts.
    return std::chrono::steady_clock::now() < until;
  }
  return false;
}

void RawRelay::Connection::Close() {
  boost::system::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void RawRelay::Connection::Reset() {
  boost::system::error_code ignored;
  // A linger time of zero makes the close drop unsent data and send a reset instead of a normal
  // end.
  socket_.set_option(net::socket_base::linger(true, 0), ignored);
  socket_.close(ignored);
}

}  // namespace vantrel::testing
