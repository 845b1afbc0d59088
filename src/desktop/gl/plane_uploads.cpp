#include "desktop/gl/plane_uploads.hpp"

#include <algorithm>

namespace desktop::gl {

struct PlaneUploads::Entry {
  enum class State { Free, Lent, Held, Fenced };
  Buffer buffer;
  std::size_t capacity = 0;
  std::shared_ptr<vorn::PlaneBuffer> lent;  // its memory as the decoder sees it
  State state = State::Free;
  GLsync fence = nullptr;  // Fenced: the copy into the textures
};

PlaneUploads::PlaneUploads(vorn::TextureDevice& owner) : owner_(owner) {}

PlaneUploads::~PlaneUploads() {
  for (const auto& entry : entries_) {
    if (entry->lent) entry->lent->Revoke();
    if (entry->fence) glDeleteSync(entry->fence);
  }
  // Deleting a buffer unmaps it.
}

PlaneUploads::Entry* PlaneUploads::Find(const vorn::PlaneBuffer& buffer) {
  for (const auto& entry : entries_)
    if (entry->lent.get() == &buffer) return entry.get();
  return nullptr;
}

std::shared_ptr<vorn::PlaneBuffer> PlaneUploads::Lend(std::size_t bytes) {
  Entry* chosen = nullptr;
  for (const auto& entry : entries_) {
    if (entry->state == Entry::State::Fenced) {
      const GLenum status = glClientWaitSync(entry->fence, 0, 0);
      if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) continue;
      glDeleteSync(entry->fence);
      entry->fence = nullptr;
      entry->state = Entry::State::Free;
    }
    if (entry->state == Entry::State::Free && entry->capacity >= bytes) {
      chosen = entry.get();
      break;
    }
  }
  if (!chosen) chosen = &Create(bytes);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, chosen->buffer.get());
  // The GPU has read what it held (fenced), so nothing needs keeping or waiting for.
  void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(chosen->capacity),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  if (!mapped) return nullptr;
  chosen->lent->Remap(static_cast<std::uint8_t*>(mapped));
  chosen->state = Entry::State::Lent;
  return chosen->lent;
}

PlaneUploads::Entry& PlaneUploads::Create(std::size_t bytes) {
  auto entry = std::make_unique<Entry>();
  entry->buffer = MakeBuffer();
  entry->capacity = bytes;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, entry->buffer.get());
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // One PlaneBuffer per buffer for as long as nobody gives it up half-written (Return).
  entry->lent = std::make_shared<vorn::PlaneBuffer>(&owner_, nullptr, bytes);
  return *entries_.emplace_back(std::move(entry));
}

void PlaneUploads::Provision(std::size_t bytes, int count) {
  for (const auto& entry : entries_)
    if (entry->state == Entry::State::Free && entry->capacity >= bytes) --count;
  for (; count > 0; --count) Create(bytes);
}

PlaneUploads::Entry* PlaneUploads::Hold(const std::shared_ptr<vorn::PlaneBuffer>& buffer) {
  Entry* entry = buffer ? Find(*buffer) : nullptr;
  if (!entry || entry->state != Entry::State::Lent || buffer->revoked()) return nullptr;
  entry->state = Entry::State::Held;
  return entry;
}

bool PlaneUploads::UnmapBuffer(Entry& entry) {
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, entry.buffer.get());
  // False when the driver lost the contents (it may, while mapped).
  const bool intact = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  return intact;
}

GLuint PlaneUploads::Unmap(Entry* held) {
  if (UnmapBuffer(*held)) return held->buffer.get();
  held->state = Entry::State::Free;
  return 0;
}

void PlaneUploads::Copied(Entry* held, GLsync fence) {
  held->fence = fence;
  held->state = Entry::State::Fenced;
}

namespace {

// Storage for one plane: 8- or 16-bit samples, one channel (or two for interleaved chroma).
void AllocatePlane(GLuint texture, int width, int height, int channels, int bytesPerSample) {
  static constexpr GLint kFormats[2][2] = {{GL_R8, GL_RG8}, {GL_R16, GL_RG16}};
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, kFormats[bytesPerSample - 1][channels - 1], width, height, 0, channels == 1 ? GL_RED : GL_RG,
               bytesPerSample == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

void CopyPlanes(const PlaneUploadThread::Job& job) {
  const vorn::PicturePlanes& planes = job.planes;
  const int chromaChannels = planes.planeCount == 2 ? 2 : 1;
  if (job.allocate) {
    AllocatePlane(job.textures[0], planes.width, planes.height, 1, planes.bytesPerSample);
    for (int i = 1; i < planes.planeCount; ++i)
      AllocatePlane(job.textures[static_cast<size_t>(i)], planes.chromaWidth(), planes.chromaHeight(), chromaChannels,
                    planes.bytesPerSample);
  }
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, job.buffer);
  glPixelStorei(GL_UNPACK_ALIGNMENT, planes.bytesPerSample);
  const GLenum type = planes.bytesPerSample == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
  // With an unpack buffer bound, the "pointer" is an offset into it.
  auto copy = [&](GLuint texture, int width, int height, GLenum format, std::size_t offset) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, reinterpret_cast<const void*>(offset));
  };
  copy(job.textures[0], planes.width, planes.height, GL_RED, 0);
  if (planes.planeCount == 2) {
    copy(job.textures[1], planes.chromaWidth(), planes.chromaHeight(), GL_RG, planes.lumaBytes());
  } else {
    copy(job.textures[1], planes.chromaWidth(), planes.chromaHeight(), GL_RED, planes.lumaBytes());
    copy(job.textures[2], planes.chromaWidth(), planes.chromaHeight(), GL_RED, planes.lumaBytes() + planes.chromaBytes());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void PlaneUploads::Drop(Entry* held) {
  UnmapBuffer(*held);
  held->state = Entry::State::Free;
}

void PlaneUploads::Return(const std::shared_ptr<vorn::PlaneBuffer>& buffer) {
  Entry* entry = buffer ? Find(*buffer) : nullptr;
  if (!entry || entry->state != Entry::State::Lent) return;
  // A decoder shutting down may still write into it, and may try again later: that PlaneBuffer
  // is revoked for good, and the memory is lent on under a new one.
  entry->lent->Revoke();
  entry->lent = std::make_shared<vorn::PlaneBuffer>(&owner_, nullptr, entry->capacity);
  UnmapBuffer(*entry);
  entry->state = Entry::State::Free;
}

}  // namespace desktop::gl
