#include "desktop/gl/plane_upload_thread.hpp"

#include "desktop/gl/plane_uploads.hpp"

namespace desktop::gl {

PlaneUploadThread::PlaneUploadThread(std::unique_ptr<GlContext> context) : context_(std::move(context)) {
  jobs_.reserve(8);  // a job per movie texture at the most: handing one over allocates nothing
  // Copies on a thread of its own, so a driver that copies on the calling thread costs the frame nothing.
  thread_ = std::thread([this] { Run(); });
}

PlaneUploadThread::~PlaneUploadThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PlaneUploadThread::Submit(Job& job) {
  job.fence.store(nullptr);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(&job);
  }
  wake_.notify_all();
}

void PlaneUploadThread::Run() {
  context_->MakeCurrent();
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) break;  // stopped, and every job done
      job = jobs_.front();
      jobs_.erase(jobs_.begin());
    }
    glClientWaitSync(job->after, 0, GL_TIMEOUT_IGNORED);
    glDeleteSync(job->after);
    CopyPlanes(*job);
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // so that the fence passes without this context doing anything more
    job->fence.store(fence, std::memory_order_release);
  }
  context_.reset();  // released on the thread it is current on
}

}  // namespace desktop::gl
