// Headless OpenGL through EGL's surfaceless platform: there is no default framebuffer, so the
// renderer always draws into framebuffer objects.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/format.h>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/gl_context.hpp"

namespace desktop::gl {
namespace {

std::string Fail(const char* step) { return fmt::format("EGL headless context: {} failed (EGL error 0x{:x})", step, eglGetError()); }

class EglHeadlessContext final : public GlContext {
 public:
  // `share`: the context whose objects this one shares, or none.
  explicit EglHeadlessContext(EGLContext share = EGL_NO_CONTEXT) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw GlError("EGL headless context: eglGetPlatformDisplayEXT is missing");
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) throw GlError(Fail("eglGetPlatformDisplayEXT(surfaceless)"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) Throw("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_API)) Throw("eglBindAPI(OpenGL)");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Surfaceless: no config is needed, the context never gets a surface.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, share, attributes);
    if (context_ == EGL_NO_CONTEXT) Throw("eglCreateContext(3.3 core)");
    if (share == EGL_NO_CONTEXT) MakeCurrent();  // a shared one is made current on its own thread
  }
  ~EglHeadlessContext() override { Release(); }

  void MakeCurrent() override {
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) throw GlError(Fail("eglMakeCurrent"));
  }

  std::unique_ptr<GlContext> CreateShared() const override { return std::make_unique<EglHeadlessContext>(context_); }

  std::string Describe() const override {
    return fmt::format("{} / {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  }

 private:
  [[noreturn]] void Throw(const char* step) {
    std::string message = Fail(step);
    Release();
    throw GlError(message);
  }
  // The display stays initialised: EGL keeps one per process and terminating it would take
  // every other context of the process with it.
  void Release() {
    if (context_ == EGL_NO_CONTEXT) return;
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<GlContext> CreateHeadlessContext() { return std::make_unique<EglHeadlessContext>(); }

}  // namespace desktop::gl
