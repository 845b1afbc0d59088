#pragma once
// A small scene drawn headless: an engine on a manual clock, a 64 x 64 pixel per eye renderer,
// and a main camera at the origin looking along +z with a 60 degree field of view.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "desktop/gl/gl_renderer.hpp"
#include "gl_fixture.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"

namespace desktop::gl::testing {

class SceneFixture : public ::testing::Test {
 protected:
  static constexpr int kEye = 64;

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::CapturingSink console;
  vorn::Scene& scene = engine.NewScene("render test");
  std::unique_ptr<GlRenderer> renderer;
  vorn::ServiceRegistration textureDevice;
  vorn::Camera* camera = nullptr;
  std::vector<std::uint8_t> pixels;

  void SetUp() override {
    SharedContext();
    engine.console().AddSink(&console);
    renderer = std::make_unique<GlRenderer>(engine, RendererSettings{kEye, kEye, 0.064f});
    textureDevice = engine.services().Provide<vorn::TextureDevice>(*renderer);
    vorn::Node& node = scene.CreateNode("Camera");
    node.SetTag("MainCamera");
    camera = &node.AddComponent<vorn::Camera>();
    camera->SetClearFlags(vorn::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 0, 1});
  }
  void TearDown() override {
    textureDevice = {};
    renderer.reset();
    engine.console().RemoveSink(&console);
  }

  // Runs one frame (the renderer draws at its end) and reads the picture.
  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
    renderer->frame().ReadTopDown(pixels);
  }
  // (x, y) from the top left of one eye's picture.
  Rgba Pixel(int eye, int x, int y) const { return PixelAt(pixels, 2 * kEye, eye * kEye + x, y); }
  Rgba Centre(int eye = 0) const { return Pixel(eye, kEye / 2, kEye / 2); }

  vorn::Shader& Shader(std::string_view name) {
    vorn::Shader* shader = vorn::Shaders::Of(engine).Find(name);
    EXPECT_NE(shader, nullptr) << name;
    return *shader;
  }
  vorn::Material& NewMaterial(vorn::Shader& shader, const vorn::Color& color) {
    vorn::Material& material = engine.CreateAsset<vorn::Material>(&shader, "test");
    material.SetColor(color);
    return material;
  }
  vorn::Node& Quad(const vorn::Vector3& position, float size, vorn::Material& material) {
    vorn::Node& node = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Quad");
    node.SetPosition(position);
    node.SetLocalScale(vorn::Vector3(size, size, 1));
    node.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(&material);
    return node;
  }
};

}  // namespace desktop::gl::testing
