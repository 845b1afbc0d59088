#pragma once
// Memory a texture device lends for one picture's planes (picture_planes.hpp): a decoder thread
// writes them straight where the device uploads from (a mapped pixel-buffer object on a GPU), so
// the main thread neither copies nor converts them. The device can take the memory back at any
// time (it is going away, or the player gave the buffer up while its decoder still runs):
// Revoke waits for a write under way, and every later BeginWrite says no.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace vorn {

class TextureDevice;

class PlaneBuffer {
 public:
  PlaneBuffer(TextureDevice* owner, std::uint8_t* data, std::size_t capacity)
      : owner_(owner), data_(data), capacity_(capacity) {}
  PlaneBuffer(const PlaneBuffer&) = delete;
  PlaneBuffer& operator=(const PlaneBuffer&) = delete;

  // The device that lent it; alive as long as the buffer is not revoked (a device revokes what
  // it lent before it goes).
  TextureDevice* owner() const { return owner_; }
  std::size_t capacity() const { return capacity_; }

  // Writer (any thread): the memory to write, or null once revoked; EndWrite when done.
  std::uint8_t* BeginWrite() {
    int idle = kIdle;
    return state_.compare_exchange_strong(idle, kWriting, std::memory_order_acquire) ? data_ : nullptr;
  }
  void EndWrite() { state_.store(kIdle, std::memory_order_release); }

  // Device: no write after this returns.
  void Revoke() {
    for (int idle = kIdle; !state_.compare_exchange_weak(idle, kRevoked, std::memory_order_acquire); idle = kIdle) {
      if (idle == kRevoked) return;
      std::this_thread::yield();  // a write under way copies one picture: a millisecond or two
    }
  }
  bool revoked() const { return state_.load(std::memory_order_acquire) == kRevoked; }
  // Device, while the buffer is back in its hands: where the memory is mapped this time.
  void Remap(std::uint8_t* data) { data_ = data; }

 private:
  static constexpr int kIdle = 0, kWriting = 1, kRevoked = 2;
  TextureDevice* const owner_;
  std::uint8_t* data_;
  const std::size_t capacity_;
  std::atomic<int> state_{kIdle};
};

}  // namespace vorn
