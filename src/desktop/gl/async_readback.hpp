#pragma once
// Asynchronous reads of GPU textures through pixel buffer objects: a request queues the copy
// into a buffer behind a fence and returns; Poll, once a frame, maps the buffers whose fence
// has passed, so the main thread never waits for the GPU (except in WaitAll, on shutdown).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "desktop/gl/gl.hpp"

namespace desktop::gl {

class AsyncReadback {
 public:
  // Receives the pixels, RGBA8 in the texture's own row order (the span lives for the call),
  // or an empty span when the driver could not hand them over.
  using Completion = std::function<void(std::span<const std::uint8_t> rgba)>;

  AsyncReadback();
  ~AsyncReadback();
  AsyncReadback(const AsyncReadback&) = delete;
  AsyncReadback& operator=(const AsyncReadback&) = delete;

  void Request(GLuint texture, int width, int height, Completion done);
  // Completes, in request order, every earlier request whose copy has finished.
  void Poll();
  // Completes every outstanding request, waiting for the GPU.
  void WaitAll();
  int pending() const;

 private:
  struct Slot {
    Buffer buffer;
    size_t capacity = 0;
    GLsync fence = nullptr;
    size_t bytes = 0;
    Completion done;
  };
  void Complete(Slot& slot);

  Framebuffer readFramebuffer_;
  // Slots are reused, so steady-state read-backs allocate no GPU buffers; they stay put while
  // a completion requests the next read.
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<size_t> order_;  // busy slots, oldest first
};

}  // namespace desktop::gl
