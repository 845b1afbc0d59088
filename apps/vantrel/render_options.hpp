#pragma once
// The pictures of `vantrel run`: PNG screenshots of a headless run, or a window. The run
// command adds the options with AddRenderOptions and attaches the renderer to its SceneRun
// with AttachRenderer. Without these options no renderer exists and the run is the same apart
// from pixels.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "desktop/gl/gl_renderer.hpp"
#include "desktop/gl/screenshots.hpp"
#include "desktop/gl/window.hpp"
#include "vorn/core/services.hpp"
#include "xr/simulated/input_state.hpp"

namespace vantrel::app {

class SceneRun;

struct RenderOptions {
  double screenshotEvery = 0;
  std::vector<double> screenshotAt;
  // Per eye; a picture holds both eyes side by side. Unset (0), the kind of run decides:
  // headless pictures are the size of a headset of this class (about 1920 x 2160 per eye), so
  // small text reads as it does in the headset; a window is 1280 x 720, to fit a desktop screen.
  int eyeWidth = 0;
  int eyeHeight = 0;
  bool window = false;
  bool windowBothEyes = false;

  bool wanted() const { return window || screenshotEvery > 0 || !screenshotAt.empty(); }
};

// --screenshot-every SECONDS, --screenshot-at SECONDS (repeatable), --screenshot-size WxH,
// --window, --window-both-eyes; the window's keys are listed in the help.
void AddRenderOptions(CLI::App& run, RenderOptions& options);

// Owns the run's OpenGL context (headless or a window) and renderer; destroy it before the
// engine, and before listing what the run wrote: its last pictures are finished then.
class RunRenderer {
 public:
  // Null when the options ask for no pictures. Screenshots go to `screenshotFolder`.
  // Throws desktop::gl::GlError when no OpenGL context or window can be had.
  static std::unique_ptr<RunRenderer> Create(const RenderOptions& options, vorn::Engine& engine,
                                             const std::filesystem::path& screenshotFolder, const std::string& sceneName);
  ~RunRenderer();

  // With a window: the mouse and keys as the simulated headset's input (give it to the
  // headset in place of an input script); null without a window or once taken.
  std::unique_ptr<xr::simulated::InputSource> TakeWindowInput();

  // After every frame: takes the pictures that are due, shows the frame in the window and reads
  // the window's events. False once the person has closed the window.
  bool AfterFrame();

 private:
  RunRenderer(const RenderOptions& options, vorn::Engine& engine, const std::filesystem::path& screenshotFolder,
              const std::string& sceneName);
  void UpdateTitle();
  void ReportScreenshotFailures();

  RenderOptions options_;
  vorn::Engine& engine_;
  std::string sceneName_;
  std::unique_ptr<desktop::gl::GlContext> headless_;
  std::unique_ptr<desktop::gl::Window> window_;
  desktop::gl::WindowInput input_;
  std::unique_ptr<xr::simulated::InputSource> windowInput_;
  std::unique_ptr<desktop::gl::GlRenderer> renderer_;
  vorn::ServiceRegistration textureDevice_;
  desktop::gl::ScreenshotSchedule schedule_;
  std::filesystem::path screenshotFolder_;
  desktop::gl::ScreenshotWriter screenshots_;
  double lastFrameAt_ = -1;
  double averageFrameSeconds_ = 0;
  double lastTitleAt_ = -1;
};

// Between SceneRun::Start and Prepare: makes `renderer` when `options` ask for pictures, with
// screenshots in the data directory under screenshots/SCENE_YYYYMMDD-HHMMSS, and gives the
// window's input to the headset. kExitFailure, said on stderr, when OpenGL cannot be had.
int AttachRenderer(SceneRun& run, const std::string& sceneName, const RenderOptions& options,
                   std::unique_ptr<RunRenderer>& renderer);
// What SceneRun::Run calls after each frame; nothing without a renderer.
std::function<bool()> AfterFrameHook(RunRenderer* renderer);

}  // namespace vantrel::app
