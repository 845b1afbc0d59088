// Materials the runtime makes for its traces, button and timer plate.
#include <initializer_list>

#include "vorn/core/engine.hpp"
#include "vorn/render/shaders.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

vorn::Shader* FirstAvailableShader(vorn::Engine& engine, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (vorn::Shader* shader = vorn::Shader::Find(engine, name); shader && shader->isSupported()) return shader;
  return nullptr;
}

// After every ordinary and overlay queue, so the traces draw over the landscape.
constexpr int kAfterEverythingQueue = 5000;

// The blend, cull and depth values the overlay shader reads from its int properties.
constexpr int kBlendSourceAlpha = 5;
constexpr int kBlendOneMinusSourceAlpha = 10;
constexpr int kCullOff = 0;
constexpr int kDepthTestAlways = 8;

}  // namespace

void VantrelVornRuntime::SetMaterialIntIfPresent(vorn::Material* material, std::string_view propertyName, int value) {
  if (material && material->HasProperty(propertyName)) material->SetInt(propertyName, value);
}

vorn::Material* VantrelVornRuntime::CreateOverlayLineMaterial(vorn::Engine& engine, const std::string& materialName,
                                                              const vorn::Color& color) {
  using namespace vorn::BuiltinShaders;
  vorn::Shader* shader = FirstAvailableShader(engine, {InternalColored, UnlitColor, SpritesDefault, Standard});
  if (!shader) return nullptr;
  auto& material = engine.CreateAsset<vorn::Material>(shader, materialName);
  material.SetColor(color);
  material.SetRenderQueue(kAfterEverythingQueue);
  SetMaterialIntIfPresent(&material, "_SrcBlend", kBlendSourceAlpha);
  SetMaterialIntIfPresent(&material, "_DstBlend", kBlendOneMinusSourceAlpha);
  SetMaterialIntIfPresent(&material, "_Cull", kCullOff);
  SetMaterialIntIfPresent(&material, "_ZWrite", 0);
  SetMaterialIntIfPresent(&material, "_ZTest", kDepthTestAlways);
  return &material;
}

vorn::Material* VantrelVornRuntime::CreateRuntimeMaterial(vorn::Engine& engine, const std::string& materialName,
                                                          const vorn::Color& color) {
  using namespace vorn::BuiltinShaders;
  vorn::Shader* shader = FirstAvailableShader(engine, {UnlitColor, SpritesDefault, Standard});
  if (!shader) return nullptr;
  auto& material = engine.CreateAsset<vorn::Material>(shader, materialName);
  material.SetColor(color);
  return &material;
}

}  // namespace vantrel
