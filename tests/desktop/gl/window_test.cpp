#include "desktop/gl/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gl_fixture.hpp"

namespace desktop::gl {
namespace {

// SDL's offscreen video driver stands in for a display, so the window path runs anywhere.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

// The window shows the chosen columns of a frame (one eye), scaled to fit and centred.
TEST_F(WindowTest, PresentsOneEyeOfTheFrameScaledIntoTheWindow) {
  std::unique_ptr<Window> window = CreateSdlWindow("test", 64, 32);
  RenderTarget frame(64, 16);  // two 32 x 16 eyes
  frame.Bind();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 32, 16);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(32, 0, 32, 16);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  window->Present(frame, 32, 32);  // the right eye, 2:1, fills the 2:1 window
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::uint8_t pixel[4] = {};
  glReadBuffer(GL_FRONT);
  glReadPixels(32, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_TRUE(testing::Near({pixel[0], pixel[1], pixel[2], 255}, {0, 255, 0, 255}));

  WindowInput input;
  window->PollEvents(input);
  EXPECT_FALSE(input.closeRequested);
  EXPECT_FALSE(input.Held(WindowKey::Trigger));
  window->SetTitle("title");
}

TEST_F(WindowTest, KeyHelpNamesEveryRole) {
  const std::string help = WindowKeyHelp();
  for (const char* role : {"TRIGGER", "APP", "HOME", "primary", "secondary", "look around", "Escape"})
    EXPECT_NE(help.find(role), std::string::npos) << role;
}

}  // namespace
}  // namespace desktop::gl
