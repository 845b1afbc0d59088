#include "commands/text_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "desktop/gl/png_writer.hpp"
#include "text/pico_text_fit.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::app {
namespace {

constexpr int kWidth = 1280;
constexpr int kLinePixels = 96;
constexpr int kMarginPixels = 24;
constexpr float kPixelsPerUnit = 320;
constexpr float kFieldOfViewDegrees = 60;
// As large as the training's captions are drawn; the fitting shrinks a line that is too long.
constexpr int kFontSize = 48;
constexpr float kCharacterSize = 0.0667f;

}  // namespace

void WriteTextPicture(vorn::Engine& engine, vorn::Font& font, const std::vector<std::string>& texts,
                      const std::filesystem::path& file) {
  const int height = 2 * kMarginPixels + kLinePixels * static_cast<int>(texts.size());
  const auto context = desktop::gl::CreateHeadlessContext();
  desktop::gl::GlRenderer renderer(engine, {kWidth, height, 0});

  vorn::Scene& scene = engine.NewScene("text picture");
  vorn::Node& eye = scene.CreateNode("Camera");
  eye.SetTag("MainCamera");
  auto& camera = eye.AddComponent<vorn::Camera>();
  camera.SetClearFlags(vorn::CameraClearFlags::SolidColor);
  camera.SetBackgroundColor({0.02f, 0.05f, 0.16f, 1});  // the training's dark blue
  camera.SetFieldOfView(kFieldOfViewDegrees);
  // Far enough that a scene unit is kPixelsPerUnit pixels on the picture.
  const float distance =
      static_cast<float>(height) / kPixelsPerUnit / (2 * std::tan(kFieldOfViewDegrees * 0.5f * 3.14159265f / 180));

  const float pitch = kLinePixels / kPixelsPerUnit;
  for (size_t i = 0; i < texts.size(); ++i) {
    vorn::Node& line = scene.CreateNode("Text");
    line.SetPosition({0, (static_cast<float>(texts.size()) * 0.5f - 0.5f - static_cast<float>(i)) * pitch, distance});
    auto& mesh = line.AddComponent<vorn::TextMesh>();
    mesh.SetFont(&font);
    mesh.SetFontSize(kFontSize);
    mesh.SetCharacterSize(kCharacterSize);
    mesh.SetAnchor(vorn::TextAnchor::MiddleCenter);
    mesh.SetAlignment(vorn::TextAlignment::Center);
    mesh.SetText(texts[i]);
    auto& fit = line.AddComponent<pico::PicoTextFit>();
    fit.Width = (kWidth - 2 * kMarginPixels) / kPixelsPerUnit;
    fit.Height = 0.9f * pitch;
  }
  // Laid out at the end of the first frame, measured and fitted in the next, drawn fitted in
  // the one after.
  for (int frame = 0; frame < 3; ++frame) engine.Step();
  std::vector<std::uint8_t> both;
  renderer.frame().ReadTopDown(both);
  std::vector<std::uint8_t> left(static_cast<size_t>(kWidth) * static_cast<size_t>(height) * 4);
  for (int row = 0; row < height; ++row)
    std::copy_n(both.begin() + static_cast<std::ptrdiff_t>(row) * 2 * kWidth * 4, kWidth * 4,
                left.begin() + static_cast<std::ptrdiff_t>(row) * kWidth * 4);
  desktop::gl::WritePng(file, kWidth, height, left);
}

}  // namespace vantrel::app
