#include "render_options.hpp"

#include <chrono>
#include <ctime>
#include <fmt/format.h>

#include "command.hpp"
#include "desktop/gl/window_input_source.hpp"
#include "scene_run.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::app {
namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

constexpr int kHeadsetEyeWidth = 1920, kHeadsetEyeHeight = 2160;
constexpr int kWindowEyeWidth = 1280, kWindowEyeHeight = 720;

RenderOptions WithEyeSize(RenderOptions options) {
  if (options.eyeWidth == 0) {
    options.eyeWidth = options.window ? kWindowEyeWidth : kHeadsetEyeWidth;
    options.eyeHeight = options.window ? kWindowEyeHeight : kHeadsetEyeHeight;
  }
  return options;
}

}  // namespace

void AddRenderOptions(CLI::App& run, RenderOptions& options) {
  const std::string group = "Pictures";
  run.add_option("--screenshot-every", options.screenshotEvery,
                 "Write a PNG of both eyes side by side every SECONDS of run time, into screenshots/SCENE_TIME/ "
                 "under the data directory")
      ->check(CLI::PositiveNumber)
      ->group(group);
  run.add_option("--screenshot-at", options.screenshotAt, "Write a PNG at SECONDS of run time (repeatable)")
      ->check(CLI::NonNegativeNumber)
      ->group(group);
  run.add_option_function<std::string>(
         "--screenshot-size",
         [&options](const std::string& size) {
           int width = 0, height = 0;
           char x = 0;
           if (std::sscanf(size.c_str(), "%d%c%d", &width, &x, &height) != 3 || x != 'x' || width < 16 ||
               height < 16 || width > 8192 || height > 8192)
             throw CLI::ValidationError("--screenshot-size", "expected WIDTHxHEIGHT per eye, 16..8192, e.g. 1280x720");
           options.eyeWidth = width;
           options.eyeHeight = height;
         },
         fmt::format("Size of one eye's picture, WIDTHxHEIGHT (default {}x{}, a headset's eye; in a window {}x{})",
                     kHeadsetEyeWidth, kHeadsetEyeHeight, kWindowEyeWidth, kWindowEyeHeight))
      ->group(group);
  std::string keys = desktop::gl::WindowKeyHelp();
  while (!keys.empty() && keys.back() == '\n') keys.pop_back();
  run.add_flag("--window", options.window,
               "Show the scene in a window (one eye), paced in real time, the frame time in its title. Keys:\n" + keys)
      ->group(group);
  run.add_flag("--window-both-eyes", options.windowBothEyes, "With --window, show both eyes side by side")
      ->group(group);
}

std::unique_ptr<RunRenderer> RunRenderer::Create(const RenderOptions& options, vorn::Engine& engine,
                                                 const std::filesystem::path& screenshotFolder, const std::string& sceneName) {
  if (!options.wanted()) return nullptr;
  return std::unique_ptr<RunRenderer>(new RunRenderer(WithEyeSize(options), engine, screenshotFolder, sceneName));
}

RunRenderer::RunRenderer(const RenderOptions& options, vorn::Engine& engine, const std::filesystem::path& screenshotFolder,
                         const std::string& sceneName)
    : options_(options),
      engine_(engine),
      sceneName_(sceneName),
      schedule_(options.screenshotEvery, options.screenshotAt),
      screenshotFolder_(screenshotFolder) {
  desktop::gl::GlContext* context = nullptr;
  if (options.window) {
    const int eyes = options.windowBothEyes ? 2 : 1;
    window_ = desktop::gl::CreateSdlWindow(fmt::format("Vantrel - {}", sceneName), eyes * options.eyeWidth, options.eyeHeight);
    windowInput_ = desktop::gl::CreateWindowInputSource(input_);
    context = window_.get();
  } else {
    headless_ = desktop::gl::CreateHeadlessContext();
    context = headless_.get();
  }
  renderer_ = std::make_unique<desktop::gl::GlRenderer>(
      engine, desktop::gl::RendererSettings{options.eyeWidth, options.eyeHeight, 0.064f});
  textureDevice_ = engine.services().Provide<vorn::TextureDevice>(*renderer_);
  // Movie pictures are copied into their textures off the main thread where the context allows.
  renderer_->SetUploadContext(context->CreateShared());
  // Only what is looked at is drawn: a picture's frame in full, a window's eyes, nothing else.
  // This keeps real-time runs at their rate with multisampled, headset-size pictures.
  renderer_->SetEyesWanted([this] {
    if (schedule_.DueAt(engine_.time().unscaledTimeAsDouble())) return 2;
    return window_ ? (options_.windowBothEyes ? 2 : 1) : 0;
  });
  engine.console().Log(fmt::format("[Renderer] {}; two eyes of {}x{}", context->Describe(), options.eyeWidth,
                                   options.eyeHeight));
}

RunRenderer::~RunRenderer() {
  screenshots_.Flush();
  ReportScreenshotFailures();
}

void RunRenderer::ReportScreenshotFailures() {
  for (const std::string& failure : screenshots_.TakeFailures())
    engine_.console().LogWarning(fmt::format("[Renderer] screenshot not written: {}", failure));
}

std::unique_ptr<xr::simulated::InputSource> RunRenderer::TakeWindowInput() { return std::move(windowInput_); }

bool RunRenderer::AfterFrame() {
  const double runSeconds = engine_.time().unscaledTimeAsDouble();
  if (schedule_.Take(runSeconds)) {
    try {
      screenshots_.Write(renderer_->frame(), screenshotFolder_, runSeconds);
    } catch (const std::exception& e) {
      engine_.console().LogWarning(fmt::format("[Renderer] screenshot at {:.3f} s not written: {}", runSeconds, e.what()));
    }
  }
  ReportScreenshotFailures();
  if (!window_) return true;
  window_->Present(renderer_->frame(), 0, options_.windowBothEyes ? 2 * options_.eyeWidth : options_.eyeWidth);
  window_->PollEvents(input_);
  UpdateTitle();
  return !input_.closeRequested;
}

// "Vantrel - world - 13.3 ms (75 fps)": the wall-clock time between frames, smoothed.
void RunRenderer::UpdateTitle() {
  const double now = Now();
  if (lastFrameAt_ >= 0) {
    const double frame = now - lastFrameAt_;
    averageFrameSeconds_ = averageFrameSeconds_ > 0 ? 0.9 * averageFrameSeconds_ + 0.1 * frame : frame;
  }
  lastFrameAt_ = now;
  // Four times a second is enough for a person to read, and spares the window manager.
  if (averageFrameSeconds_ <= 0 || now - lastTitleAt_ < 0.25) return;
  lastTitleAt_ = now;
  window_->SetTitle(fmt::format("Vantrel - {} - {:.1f} ms ({:.0f} fps)", sceneName_, averageFrameSeconds_ * 1000,
                                1.0 / averageFrameSeconds_));
}

}  // namespace vantrel::app

namespace vantrel::app {

int AttachRenderer(SceneRun& run, const std::string& sceneName, const RenderOptions& options,
                   std::unique_ptr<RunRenderer>& renderer) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto folder = run.dataDirectory() / "screenshots" /
                      fmt::format("{}_{:04}{:02}{:02}-{:02}{:02}{:02}", sceneName, local.tm_year + 1900, local.tm_mon + 1,
                                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  try {
    renderer = RunRenderer::Create(options, run.engine(), folder, sceneName);
  } catch (const desktop::gl::GlError& e) {
    if (options.window)
      fmt::print(stderr, "run: no window: {}; without --window a run is headless, and --screenshot-at S or "
                         "--screenshot-every S take its pictures\n", e.what());
    else
      fmt::print(stderr, "run: no pictures: {}\n", e.what());
    return kExitFailure;
  }
  if (renderer)
    if (auto input = renderer->TakeWindowInput()) run.UseInput(std::move(input));
  return kExitOk;
}

std::function<bool()> AfterFrameHook(RunRenderer* renderer) {
  if (!renderer) return {};
  return [renderer] { return renderer->AfterFrame(); };
}

}  // namespace vantrel::app
