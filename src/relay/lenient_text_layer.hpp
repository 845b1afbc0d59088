#pragma once
// A thin stream layer under the WebSocket stream that keeps Beast from failing the connection
// on a text message that is not valid UTF-8 (close 1007, and every message behind it lost).
// Relay text is read leniently instead: invalid bytes become U+FFFD (utf8_text.hpp). Beast has
// no switch for its check, so this layer follows the bytes the server sends: past the
// handshake's blank line it walks the frame headers and marks each text frame as binary before
// Beast sees it, noting for each message whether it was text. The payload passes untouched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace vantrel::relay {

template <class NextLayer>
class LenientTextLayer {
 public:
  using executor_type = typename NextLayer::executor_type;
  using next_layer_type = NextLayer;

  template <class... Args>
  explicit LenientTextLayer(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  NextLayer& next_layer() noexcept { return next_; }
  const NextLayer& next_layer() const noexcept { return next_; }

  // Whether the oldest message not yet taken was sent as text. Called once per message the
  // WebSocket stream has read to its end, in order.
  bool TakeMessageWasText() {
    if (pendingKinds_ == 0) return false;
    const bool text = kinds_[firstKind_];
    firstKind_ = (firstKind_ + 1) % kinds_.size();
    --pendingKinds_;
    return text;
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, buffers, started = false](auto& self, boost::system::error_code ec = {}, std::size_t n = 0) mutable {
          if (!started) {
            started = true;
            next_.async_read_some(buffers, std::move(self));
            return;
          }
          if (!ec) Follow(buffers, n);
          self.complete(ec, n);
        },
        token, next_);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return next_.async_write_some(buffers, std::forward<Token>(token));
  }

 private:
  enum class Phase { Handshake, Header, Payload };

  template <class MutableBuffers>
  void Follow(const MutableBuffers& buffers, std::size_t count) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers); count > 0 && it != boost::asio::buffer_sequence_end(buffers);
         ++it) {
      const boost::asio::mutable_buffer buffer = *it;
      const std::size_t size = std::min(count, buffer.size());
      Follow(static_cast<std::uint8_t*>(buffer.data()), size);
      count -= size;
    }
  }

  void Follow(std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
      switch (phase_) {
        case Phase::Handshake: {
          // The response ends at its first blank line; frames follow, maybe in the same read.
          static constexpr std::uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
          matched_ = bytes[i] == kEnd[matched_] ? matched_ + 1 : (bytes[i] == '\r' ? 1 : 0);
          ++i;
          if (matched_ == 4) StartHeader();
          break;
        }
        case Phase::Header:
          if (have_ == 0) NoteMessageKind(bytes[i]);
          header_[have_++] = bytes[i++];
          if (have_ == 2) need_ = 2 + ExtendedLengthBytes() + ((header_[1] & 0x80) ? 4 : 0);
          if (have_ == need_) StartPayload();
          break;
        case Phase::Payload: {
          const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(payloadLeft_, size - i));
          i += skip;
          payloadLeft_ -= skip;
          if (payloadLeft_ == 0) StartHeader();
          break;
        }
      }
    }
  }

  // A data frame that starts a message: text is marked binary and noted as text.
  void NoteMessageKind(std::uint8_t& first) {
    const std::uint8_t opcode = first & 0x0F;
    if (opcode != 1 && opcode != 2) return;
    if (opcode == 1) first = static_cast<std::uint8_t>((first & 0xF0) | 2);
    // Beast reads ahead by at most its small frame buffer, so the ring never fills; if a peer
    // managed it, the oldest note would be lost, not memory.
    if (pendingKinds_ == kinds_.size()) TakeMessageWasText();
    kinds_[(firstKind_ + pendingKinds_) % kinds_.size()] = opcode == 1;
    ++pendingKinds_;
  }

  std::size_t ExtendedLengthBytes() const {
    const std::uint8_t length = header_[1] & 0x7F;
    return length == 126 ? 2 : length == 127 ? 8 : 0;
  }

  void StartHeader() {
    phase_ = Phase::Header;
    have_ = 0;
    need_ = 2;
  }

  void StartPayload() {
    std::uint64_t length = header_[1] & 0x7F;
    if (const std::size_t extended = ExtendedLengthBytes()) {
      length = 0;
      for (std::size_t i = 0; i < extended; ++i) length = (length << 8) | header_[2 + i];
    }
    payloadLeft_ = length;
    if (payloadLeft_ == 0) {
      StartHeader();
    } else {
      phase_ = Phase::Payload;
    }
  }

  NextLayer next_;
  Phase phase_ = Phase::Handshake;
  std::size_t matched_ = 0;  // bytes of the handshake's closing CR LF CR LF seen
  std::array<std::uint8_t, 14> header_{};
  std::size_t have_ = 0;
  std::size_t need_ = 2;
  std::uint64_t payloadLeft_ = 0;
  std::array<bool, 2048> kinds_{};  // per message not yet taken: sent as text
  std::size_t firstKind_ = 0;
  std::size_t pendingKinds_ = 0;
};

template <class NextLayer>
void teardown(boost::beast::role_type role, LenientTextLayer<NextLayer>& layer, boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, layer.next_layer(), ec);
}

template <class NextLayer, class Handler>
void async_teardown(boost::beast::role_type role, LenientTextLayer<NextLayer>& layer, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, layer.next_layer(), std::forward<Handler>(handler));
}

}  // namespace vantrel::relay
