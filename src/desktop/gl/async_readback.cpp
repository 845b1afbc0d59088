#include "desktop/gl/async_readback.hpp"

#include <algorithm>

namespace desktop::gl {

AsyncReadback::AsyncReadback() : readFramebuffer_(MakeFramebuffer()) {}

AsyncReadback::~AsyncReadback() {
  for (const auto& slot : slots_)
    if (slot->fence) glDeleteSync(slot->fence);
}

void AsyncReadback::Request(GLuint texture, int width, int height, Completion done) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  auto freeSlot = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->fence; });
  if (freeSlot == slots_.end()) {
    slots_.push_back(std::make_unique<Slot>());
    freeSlot = slots_.end() - 1;
    (*freeSlot)->buffer = MakeBuffer();
  }
  Slot& slot = **freeSlot;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer.get());
  if (slot.capacity < bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    slot.capacity = bytes;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_.get());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound, the "pointer" is an offset into it and the call does not block.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  slot.bytes = bytes;
  slot.done = std::move(done);
  order_.push_back(static_cast<size_t>(freeSlot - slots_.begin()));
}

void AsyncReadback::Poll() {
  // In order: a later request never completes before an earlier one. Requests made by the
  // completions wait for the next poll.
  for (size_t due = order_.size(); due > 0 && !order_.empty(); --due) {
    Slot& slot = *slots_[order_.front()];
    const GLenum status = glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) return;
    order_.erase(order_.begin());
    Complete(slot);
  }
}

void AsyncReadback::WaitAll() {
  while (!order_.empty()) {
    Slot& slot = *slots_[order_.front()];
    order_.erase(order_.begin());
    glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    Complete(slot);
  }
}

int AsyncReadback::pending() const { return static_cast<int>(order_.size()); }

void AsyncReadback::Complete(Slot& slot) {
  // The fence stays until the buffer is unmapped, so a request made from `done` takes another slot.
  Completion done = std::move(slot.done);
  slot.done = nullptr;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer.get());
  const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(slot.bytes), GL_MAP_READ_BIT);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  if (mapped) {
    done(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapped), slot.bytes));
  } else {
    done({});
  }
  if (mapped) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer.get());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  glDeleteSync(slot.fence);
  slot.fence = nullptr;
}

}  // namespace desktop::gl
