#pragma once
// Storage for pictures. A 4096 x 2048 RGBA picture is 32 MiB, and touching that much fresh
// memory page by page costs more than converting a picture into it (about 23 ms against 2 ms
// here), so large buffers ask the kernel for huge pages, and growing a buffer leaves the new
// bytes unwritten for the writer that fills them anyway.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace vorn {

template <typename T>
struct PixelAllocator {
  using value_type = T;

  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kHugePage)
      ::operator delete(p, std::align_val_t{kHugePage});
    else
      ::operator delete(p);
  }

  // Default-initialises, so resize() does not clear what a writer is about to fill.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }

  template <typename U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
};

// Advises the kernel to back [data, data + bytes) with huge pages where it can.
void AdviseHugePages(void* data, std::size_t bytes) noexcept;

template <typename T>
T* PixelAllocator<T>::allocate(std::size_t n) {
  const std::size_t bytes = n * sizeof(T);
  if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
  // Aligned so that every huge page of the buffer lies wholly inside it.
  void* p = ::operator new(bytes, std::align_val_t{kHugePage});
  AdviseHugePages(p, bytes);
  return static_cast<T*>(p);
}

using PixelBuffer = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

}  // namespace vorn
