#pragma once
// A thin stream layer under the WebSocket stream that puts our own answer to a server's close
// on the wire. Beast answers a received close frame by itself, echoing the server's code with
// an empty reason, and sending a second close from the control callback is undefined
// behaviour. So the control callback only arms this layer; the next write below the stream is
// then Beast's close reply, and the layer writes the same masked frame (Beast's mask key) with
// our code and reason instead. Every other byte passes through untouched.
//
// Every close frame Beast writes (a reply, or the close that fails a connection) also starts
// the closing handshake, which Beast does not time: the layer tells its owner, who bounds it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace vantrel::relay {

template <class NextLayer>
class CloseReplyLayer {
 public:
  using executor_type = typename NextLayer::executor_type;
  using next_layer_type = NextLayer;

  template <class... Args>
  explicit CloseReplyLayer(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  NextLayer& next_layer() noexcept { return next_; }
  const NextLayer& next_layer() const noexcept { return next_; }

  // The next close frame written is replaced by one carrying `code` and `reason` (at most 123
  // bytes, the room a control frame has after the code).
  void ReplaceNextCloseReply(std::uint16_t code, std::string_view reason) {
    armed_ = true;
    code_ = code;
    reason_ = reason.substr(0, 123);
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  // Called with the close code when a close frame goes out (the server's close answered, or
  // the connection failed: 1009 too big, 1002 a protocol error).
  void OnCloseWritten(std::function<void(std::uint16_t)> onClose) { onClose_ = std::move(onClose); }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    if (onClose_)
      if (const int code = CloseCodeOf(buffers); code >= 0) onClose_(armed_ ? code_ : static_cast<std::uint16_t>(code));
    if (!armed_ || !RewriteCloseFrame(buffers))
      return next_.async_write_some(buffers, std::forward<Token>(token));
    armed_ = false;
    // Beast's frame counts as written once ours is, whatever its length.
    const std::size_t original = boost::asio::buffer_size(buffers);
    return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
        [this, original, started = false](auto& self, boost::system::error_code ec = {}, std::size_t = 0) mutable {
          if (!started) {
            started = true;
            boost::asio::async_write(next_, boost::asio::buffer(frame_.data(), frameSize_), std::move(self));
            return;
          }
          self.complete(ec, ec ? 0 : original);
        },
        token, next_);
  }

 private:
  // The code of the one masked close frame `buffers` hold (0 when it has none), or -1.
  template <class ConstBuffers>
  static int CloseCodeOf(const ConstBuffers& buffers) {
    std::array<std::uint8_t, 2 + 4 + 125> frame;
    const std::size_t size = boost::asio::buffer_size(buffers);
    if (size < 6 || size > frame.size()) return -1;
    boost::asio::buffer_copy(boost::asio::buffer(frame), buffers);
    if (frame[0] != 0x88 || (frame[1] & 0x80) == 0 || size != std::size_t{6} + (frame[1] & 0x7F)) return -1;
    if (size < 8) return 0;
    return ((frame[6] ^ frame[2]) << 8) | (frame[7] ^ frame[3]);
  }

  // True when `buffers` hold exactly one masked close frame; `frame_` then holds the
  // replacement.
  template <class ConstBuffers>
  bool RewriteCloseFrame(const ConstBuffers& buffers) {
    std::array<std::uint8_t, 2 + 4 + 125> original;
    const std::size_t size = boost::asio::buffer_size(buffers);
    if (size < 6 || size > original.size()) return false;
    boost::asio::buffer_copy(boost::asio::buffer(original), buffers);
    const bool finalClose = original[0] == 0x88;  // FIN + opcode 8
    const bool masked = (original[1] & 0x80) != 0;
    const std::size_t payload = original[1] & 0x7F;
    if (!finalClose || !masked || payload > 125 || size != 6 + payload) return false;

    const std::size_t newPayload = 2 + reason_.size();
    frame_[0] = 0x88;
    frame_[1] = static_cast<std::uint8_t>(0x80 | newPayload);
    std::copy_n(original.begin() + 2, 4, frame_.begin() + 2);  // Beast's mask key
    frame_[6] = static_cast<std::uint8_t>(code_ >> 8);
    frame_[7] = static_cast<std::uint8_t>(code_ & 0xFF);
    std::copy(reason_.begin(), reason_.end(), frame_.begin() + 8);
    for (std::size_t i = 0; i < newPayload; ++i) frame_[6 + i] ^= frame_[2 + i % 4];
    frameSize_ = 6 + newPayload;
    return true;
  }

  NextLayer next_;
  bool armed_ = false;
  std::uint16_t code_ = 1000;
  std::string_view reason_;  // static text: the reply is fixed for the whole connection
  std::function<void(std::uint16_t)> onClose_;
  std::array<std::uint8_t, 2 + 4 + 125> frame_{};
  std::size_t frameSize_ = 0;
};

// Closing the connection is the next layer's business.
template <class NextLayer>
void teardown(boost::beast::role_type role, CloseReplyLayer<NextLayer>& layer, boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, layer.next_layer(), ec);
}

template <class NextLayer, class Handler>
void async_teardown(boost::beast::role_type role, CloseReplyLayer<NextLayer>& layer, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, layer.next_layer(), std::forward<Handler>(handler));
}

}  // namespace vantrel::relay
