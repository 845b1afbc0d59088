#include "vorn/render/shaders.hpp"

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "vorn/render/shader_declaration.hpp"

namespace vorn {

namespace {

ShaderProperty ColorProperty(std::string name, Vector4 value = Vector4(1)) {
  return {std::move(name), ShaderPropertyType::Color, value};
}
ShaderProperty FloatProperty(std::string name, float value) {
  return {std::move(name), ShaderPropertyType::Float, Vector4(value, 0, 0, 0)};
}
ShaderProperty IntProperty(std::string name, int value) {
  return {std::move(name), ShaderPropertyType::Int, Vector4(static_cast<float>(value), 0, 0, 0)};
}
ShaderProperty TextureProperty(std::string name) { return {std::move(name), ShaderPropertyType::Texture, Vector4(0)}; }

// Blend factors and compare functions use the classic engine's enumerations: one = 1,
// zero = 0; cull back = 2; depth test less-equal = 4.
std::vector<ShaderProperty> BlendState() {
  return {IntProperty("_SrcBlend", 1), IntProperty("_DstBlend", 0), IntProperty("_ZWrite", 1)};
}

}  // namespace

Shaders::Shaders(Engine& engine) : engine_(engine) {
  auto internalColored = BlendState();
  internalColored.insert(internalColored.begin(), ColorProperty("_Color"));
  internalColored.push_back(IntProperty("_Cull", 2));
  internalColored.push_back(IntProperty("_ZTest", 4));
  internalColored.push_back(FloatProperty("_ZBias", 0));
  Register(std::string(BuiltinShaders::InternalColored), std::move(internalColored));

  Register(std::string(BuiltinShaders::UnlitColor), {ColorProperty("_Color")});
  Register(std::string(BuiltinShaders::UnlitTexture), {TextureProperty("_MainTex")});
  Register(std::string(BuiltinShaders::SpritesDefault),
           {TextureProperty("_MainTex"), ColorProperty("_Color"), ColorProperty("_RendererColor"),
            FloatProperty("PixelSnap", 0), TextureProperty("_AlphaTex"), FloatProperty("_EnableExternalAlpha", 0)},
           RenderQueue::Transparent);

  std::vector<ShaderProperty> standard{ColorProperty("_Color"),
                                       TextureProperty("_MainTex"),
                                       FloatProperty("_Cutoff", 0.5f),
                                       FloatProperty("_Glossiness", 0.5f),
                                       FloatProperty("_Metallic", 0),
                                       TextureProperty("_MetallicGlossMap"),
                                       TextureProperty("_BumpMap"),
                                       FloatProperty("_BumpScale", 1),
                                       TextureProperty("_OcclusionMap"),
                                       FloatProperty("_OcclusionStrength", 1),
                                       ColorProperty("_EmissionColor", Vector4(0, 0, 0, 1)),
                                       TextureProperty("_EmissionMap"),
                                       FloatProperty("_Mode", 0)};
  for (auto& p : BlendState()) standard.push_back(std::move(p));
  Register(std::string(BuiltinShaders::Standard), std::move(standard));

  // The halo: its colour, its width (em) and the glyph texture's scale and nearness reach
  // (texels), which a font sets on its material; without them there is no halo.
  Register(std::string(BuiltinShaders::Text),
           {TextureProperty("_MainTex"), ColorProperty("_Color"), ColorProperty("_OutlineColor", Vector4(0, 0, 0, 1)),
            FloatProperty("_OutlineWidth", 0.06f), FloatProperty("_GlyphTexelsPerEm", 0),
            FloatProperty("_GlyphHaloReach", 0)},
           RenderQueue::Transparent);
}

Shaders& Shaders::Of(Engine& engine) { return engine.Extension<Shaders>(); }

Shader* Shaders::Find(std::string_view name) {
  if (auto it = shaders_.find(name); it != shaders_.end()) return it->second.get();
  if (missing_.contains(name)) return nullptr;
  return LoadResource(name);
}

Shader* Shaders::LoadResource(std::string_view name) {
  const auto source = engine_.resources().LoadText(fmt::format("shaders/{}", name), {".glsl"});
  if (!source) {
    missing_.emplace(name);
    return nullptr;
  }
  try {
    ShaderDeclaration declaration = ReadShaderDeclaration(*source);
    return &Register(std::string(name), std::move(declaration.properties), declaration.renderQueue);
  } catch (const std::invalid_argument& e) {
    engine_.console().LogWarning(fmt::format("[Shaders] shaders/{}.glsl: {}; the shader is not available", name, e.what()));
    missing_.emplace(name);
    return nullptr;
  }
}

Shader& Shaders::Register(std::string name, std::vector<ShaderProperty> properties, int renderQueue,
                          bool supported) {
  if (auto it = missing_.find(name); it != missing_.end()) missing_.erase(it);
  if (auto it = shaders_.find(name); it != shaders_.end()) {
    it->second->Redeclare(std::move(properties), renderQueue, supported);
    return *it->second;
  }
  auto owned = std::make_unique<Shader>(name, std::move(properties), renderQueue, supported);
  Shader& ref = *owned;
  shaders_.emplace(std::move(name), std::move(owned));
  return ref;
}

}  // namespace vorn
