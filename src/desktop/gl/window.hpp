#pragma once
// A desktop window showing rendered frames: SDL2 with an OpenGL 3.3 core context. What it
// reads from the person (mouse look, keys) comes out as WindowInput for the caller to map onto
// the headset's head and controller.
#include <array>
#include <memory>
#include <string>

#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/render_target.hpp"

namespace desktop::gl {

// Keys the window reports, by the controller button they stand for. The physical keys are
// listed in WindowKeyHelp(). Primary recentres the view, secondary returns to the host.
enum class WindowKey { Trigger, App, Home, Primary, Secondary, Count };

struct WindowInput {
  bool closeRequested = false;
  // Mouse travel in pixels since the last poll while the right button is held (look around).
  float lookX = 0;
  float lookY = 0;
  std::array<bool, static_cast<size_t>(WindowKey::Count)> held{};
  bool Held(WindowKey key) const { return held[static_cast<size_t>(key)]; }
};

// One line per key, for --help and the README.
std::string WindowKeyHelp();

class Window : public GlContext {
 public:
  // Reads every pending event into `input` (motion is accumulated since the last call).
  virtual void PollEvents(WindowInput& input) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Shows the columns [x, x + width) of `frame`, scaled to fit the window without distortion,
  // and swaps buffers.
  virtual void Present(const RenderTarget& frame, int x, int width) = 0;
};

// Throws GlError when no window or no 3.3 core context can be made.
std::unique_ptr<Window> CreateSdlWindow(const std::string& title, int width, int height);

}  // namespace desktop::gl
