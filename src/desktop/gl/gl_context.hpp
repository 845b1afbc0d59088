#pragma once
// Where OpenGL runs. Two implementations, each in its own file and reached only through its
// factory: a headless EGL context on Mesa's surfaceless platform (no GPU, no display needed) and
// an SDL2 window (window.hpp). Either way the renderer draws into its own framebuffer objects;
// only a window has a default framebuffer to show them in.
#include <memory>
#include <string>

namespace desktop::gl {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on the calling thread (the main thread: all drawing is there).
  virtual void MakeCurrent() = 0;
  // "4.5 (Core Profile) Mesa 22.3.6 / llvmpipe (...)": what the driver says it is.
  virtual std::string Describe() const = 0;
  // A context sharing this one's textures, buffers and fences, for a thread of its own (it
  // makes it current there and destroys it there); null where this kind cannot make one.
  virtual std::unique_ptr<GlContext> CreateShared() const { return nullptr; }
};

// Throws GlError saying which step failed when EGL or the 3.3 core profile is unavailable.
std::unique_ptr<GlContext> CreateHeadlessContext();

}  // namespace desktop::gl
