#pragma once
// The pixel-buffer objects movie pictures are uploaded from. Each is lent mapped to a decoder
// (vorn::PlaneBuffer), which writes a picture's planes into it on its own thread; once the
// picture is shown the buffer is held for its texture, unmapped and copied into plane textures
// (CopyPlanes, by the upload thread or the main thread), then fenced, and lent again once the
// GPU has read it. The main thread only maps and unmaps: it never touches the pixels.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/plane_upload_thread.hpp"
#include "vorn/render/picture_planes.hpp"
#include "vorn/render/plane_buffer.hpp"

namespace desktop::gl {

class PlaneUploads {
 public:
  struct Entry;  // one buffer; a shown picture's, while held for its texture

  // Buffers are lent in the name of `owner`, the texture device.
  explicit PlaneUploads(vorn::TextureDevice& owner);
  ~PlaneUploads();  // revokes every lent buffer first
  PlaneUploads(const PlaneUploads&) = delete;
  PlaneUploads& operator=(const PlaneUploads&) = delete;

  // A mapped buffer of at least `bytes`, or null when the driver gives none.
  std::shared_ptr<vorn::PlaneBuffer> Lend(std::size_t bytes);
  // Makes sure `count` buffers of at least `bytes` are free to lend (made now rather than while
  // a movie plays).
  void Provision(std::size_t bytes, int count);
  // Takes back a lent buffer holding a shown picture; null when it is not one of these.
  Entry* Hold(const std::shared_ptr<vorn::PlaneBuffer>& buffer);
  // A held picture's buffer unmapped, for CopyPlanes; 0 when the driver lost its contents
  // (the picture is then dropped).
  GLuint Unmap(Entry* held);
  // The copy out of an unmapped buffer has been queued; `fence` (taken over) follows it.
  void Copied(Entry* held, GLsync fence);
  // A held picture replaced before it was copied.
  void Drop(Entry* held);
  // A lent buffer given up, perhaps still being written.
  void Return(const std::shared_ptr<vorn::PlaneBuffer>& buffer);

 private:
  Entry* Find(const vorn::PlaneBuffer& buffer);
  Entry& Create(std::size_t bytes);
  bool UnmapBuffer(Entry& entry);

  vorn::TextureDevice& owner_;
  std::vector<std::unique_ptr<Entry>> entries_;  // stay put: held ones are pointed at
};

// Copies the planes in the job's buffer into its textures (luma, then one or two chroma
// planes), on the current context.
void CopyPlanes(const PlaneUploadThread::Job& job);

}  // namespace desktop::gl
