#include "vorn/render/pixel_buffer.hpp"

#include <sys/mman.h>

namespace vorn {

void AdviseHugePages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  // Only a hint: where huge pages are off, the buffer simply gets ordinary ones.
  madvise(data, bytes, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace vorn
