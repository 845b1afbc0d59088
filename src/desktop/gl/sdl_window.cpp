// The SDL2 window. SDL picks the video driver (X11, Wayland, or its offscreen driver when
// there is no display); drawing happens in the renderer's framebuffers and is blitted here.
#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/window.hpp"

namespace desktop::gl {
namespace {

struct KeyBinding {
  SDL_Scancode scancode;
  WindowKey key;
  const char* help;
};
constexpr KeyBinding kBindings[] = {
    {SDL_SCANCODE_SPACE, WindowKey::Trigger, "Space or left mouse button: controller TRIGGER"},
    {SDL_SCANCODE_A, WindowKey::App, "A: controller APP key"},
    {SDL_SCANCODE_H, WindowKey::Home, "H: controller HOME key"},
    {SDL_SCANCODE_R, WindowKey::Primary, "R: controller primary button (recenter the view)"},
    {SDL_SCANCODE_BACKSPACE, WindowKey::Secondary, "Backspace: controller secondary button (return to the host)"},
};

class SdlWindow final : public Window {
 public:
  SdlWindow(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw GlError(fmt::format("SDL video: {}", SDL_GetError()));
    RequireDisplay();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window_) Throw("SDL window");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) Throw("SDL OpenGL 3.3 core context");
    MakeCurrent();
    // Frames are paced by the engine's driver, not by the display.
    SDL_GL_SetSwapInterval(0);
  }
  ~SdlWindow() override { Release(); }

  // SDL falls back to a driver without a screen when there is no display; a window nobody can
  // see is a mistake unless that driver was asked for (SDL_VIDEODRIVER, as tests do).
  static void RequireDisplay() {
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "offscreen" && driver != "dummy") return;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && driver == asked) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw GlError("there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }

  void MakeCurrent() override {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) throw GlError(fmt::format("SDL make current: {}", SDL_GetError()));
  }

  std::string Describe() const override {
    return fmt::format("{} / {} ({} window)", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());
  }

  void PollEvents(WindowInput& input) override {
    input.lookX = 0;
    input.lookY = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          input.closeRequested = true;
          break;
        case SDL_KEYDOWN:
          if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) input.closeRequested = true;
          break;
        case SDL_MOUSEMOTION:
          if (event.motion.state & SDL_BUTTON_RMASK) {
            input.lookX += static_cast<float>(event.motion.xrel);
            input.lookY += static_cast<float>(event.motion.yrel);
          }
          break;
        default:
          break;
      }
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    input.held = {};
    for (const KeyBinding& binding : kBindings)
      if (keys[binding.scancode]) input.held[static_cast<size_t>(binding.key)] = true;
    if (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)
      input.held[static_cast<size_t>(WindowKey::Trigger)] = true;
  }

  void SetTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }

  void Present(const RenderTarget& frame, int x, int width) override {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    // Fit the picture into the window, keeping its aspect.
    const float scale = std::min(static_cast<float>(drawableWidth) / static_cast<float>(width),
                                 static_cast<float>(drawableHeight) / static_cast<float>(frame.height()));
    const int w = static_cast<int>(static_cast<float>(width) * scale);
    const int h = static_cast<int>(static_cast<float>(frame.height()) * scale);
    const int left = (drawableWidth - w) / 2;
    const int bottom = (drawableHeight - h) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer());
    glBlitFramebuffer(x, 0, x + width, frame.height(), left, bottom, left + w, bottom + h, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
  }

 private:
  [[noreturn]] void Throw(const char* what) {
    std::string message = fmt::format("{}: {}", what, SDL_GetError());
    Release();
    throw GlError(message);
  }
  void Release() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace

std::string WindowKeyHelp() {
  std::string help = "Right mouse button held + move: look around (the head)\n";
  for (const KeyBinding& binding : kBindings) help += fmt::format("{}\n", binding.help);
  help += "Escape or closing the window: end the run\n";
  return help;
}

std::unique_ptr<Window> CreateSdlWindow(const std::string& title, int width, int height) {
  return std::make_unique<SdlWindow>(title, width, height);
}

}  // namespace desktop::gl
