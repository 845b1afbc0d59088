#pragma once
// Copies movie pictures out of their pixel-buffer objects into plane textures on a thread of
// its own, with a context sharing the renderer's. A driver that does such a copy on the calling
// thread (Mesa's software rasteriser does: about 3 ms for a 4K picture) then costs the main
// thread nothing; on a GPU that copies on its own the thread only queues the copy.
//
// The main thread hands over one job at a time per texture: the textures it writes are ones the
// main thread no longer draws from, and it waits for the main thread's fence before writing,
// so draws already queued that read them are done. A job is done once `fence` (set by the
// thread) has passed.
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/gl_context.hpp"
#include "vorn/render/picture_planes.hpp"

namespace desktop::gl {

class PlaneUploadThread {
 public:
  struct Job {
    GLuint buffer = 0;
    vorn::PicturePlanes planes;
    std::array<GLuint, 3> textures{};
    bool allocate = false;               // the textures get storage of the planes' sizes first
    GLsync after = nullptr;              // the main thread's commands so far; the thread deletes it
    std::atomic<GLsync> fence{nullptr};  // follows the copy; the main thread takes it over
  };

  // Takes `context` (shared with the renderer's) to make current on the thread.
  explicit PlaneUploadThread(std::unique_ptr<GlContext> context);
  ~PlaneUploadThread();  // does the jobs handed over, then ends
  PlaneUploadThread(const PlaneUploadThread&) = delete;
  PlaneUploadThread& operator=(const PlaneUploadThread&) = delete;

  // Main thread; `job` stays where it is until its fence is set.
  void Submit(Job& job);

 private:
  void Run();

  std::unique_ptr<GlContext> context_;  // the thread's alone once it runs
  // Guards the jobs handed over and the stop between the main thread and this one.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job*> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace desktop::gl
