#pragma once
// OpenGL 3.3 core entry points. They come straight from libOpenGL (glvnd), which dispatches to
// whichever context is current, EGL or SDL2's, so no loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace desktop::gl {

// A context, surface or framebuffer that could not be made.
class GlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owns one OpenGL object name; `Delete` releases it (the context must be current).
template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint name) : name_(name) {}
  ~GlName() { reset(); }
  GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  void reset() {
    if (name_) Delete(name_);
    name_ = 0;
  }

 private:
  GLuint name_ = 0;
};

namespace detail {
inline void DeleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void DeleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void DeleteTexture(GLuint n) { glDeleteTextures(1, &n); }
inline void DeleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void DeleteRenderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
inline void DeleteProgram(GLuint n) { glDeleteProgram(n); }
inline void DeleteShader(GLuint n) { glDeleteShader(n); }
}  // namespace detail

using Buffer = GlName<detail::DeleteBuffer>;
using VertexArray = GlName<detail::DeleteVertexArray>;
using Texture = GlName<detail::DeleteTexture>;
using Framebuffer = GlName<detail::DeleteFramebuffer>;
using Renderbuffer = GlName<detail::DeleteRenderbuffer>;
using Program = GlName<detail::DeleteProgram>;
using ShaderObject = GlName<detail::DeleteShader>;

inline Buffer MakeBuffer() { GLuint n = 0; glGenBuffers(1, &n); return Buffer(n); }
inline VertexArray MakeVertexArray() { GLuint n = 0; glGenVertexArrays(1, &n); return VertexArray(n); }
inline Texture MakeTexture() { GLuint n = 0; glGenTextures(1, &n); return Texture(n); }
inline Framebuffer MakeFramebuffer() { GLuint n = 0; glGenFramebuffers(1, &n); return Framebuffer(n); }
inline Renderbuffer MakeRenderbuffer() { GLuint n = 0; glGenRenderbuffers(1, &n); return Renderbuffer(n); }

}  // namespace desktop::gl
