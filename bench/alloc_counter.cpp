#include "alloc_counter.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> allocations{0};
thread_local std::uint64_t threadAllocations = 0;

constexpr int kTracedStacks = 8;
constexpr int kStackDepth = 48;
struct Trace {
  bool on = false;
  bool inside = false;  // backtrace() itself may allocate
  int stacks = 0;
  int depth[kTracedStacks] = {};
  std::size_t size[kTracedStacks] = {};
  void* frames[kTracedStacks][kStackDepth] = {};
};
thread_local Trace trace;

void Keep(std::size_t size) {
  if (!trace.on || trace.inside || trace.stacks == kTracedStacks) return;
  trace.inside = true;
  trace.size[trace.stacks] = size;
  trace.depth[trace.stacks] = backtrace(trace.frames[trace.stacks], kStackDepth);
  ++trace.stacks;
  trace.inside = false;
}
}  // namespace

namespace bench {
std::uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }
std::uint64_t ThreadAllocationCount() { return threadAllocations; }

void StartAllocationTrace() {
  static const bool primed = [] {
    void* frame[1];
    return backtrace(frame, 1) >= 0;  // loads the unwinder before any allocation is traced
  }();
  (void)primed;
  trace.stacks = 0;
  trace.on = true;
}
void StopAllocationTrace() { trace.on = false; }

void WriteAllocationTrace(std::FILE* out) {
  for (int s = 0; s < trace.stacks; ++s) {
    std::fprintf(out, "allocation of %zu bytes:\n", trace.size[s]);
    for (int f = 0; f < trace.depth[s]; ++f) {
      Dl_info info{};
      if (!dladdr(trace.frames[s][f], &info) || !info.dli_fname) {
        std::fprintf(out, "  %p\n", trace.frames[s][f]);
        continue;
      }
      int status = 0;
      char* name = info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
      std::fprintf(out, "  %s+%#lx %s\n", info.dli_fname,
                   static_cast<unsigned long>(static_cast<char*>(trace.frames[s][f]) - static_cast<char*>(info.dli_fbase)),
                   name ? name : info.dli_sname ? info.dli_sname : "");
      std::free(name);
    }
  }
}
}  // namespace bench

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++threadAllocations;
  Keep(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++threadAllocations;
  Keep(size);
  const auto align = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
