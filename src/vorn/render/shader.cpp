#include "vorn/render/shader.hpp"

#include "vorn/render/shaders.hpp"

namespace vorn {

Shader::Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue, bool supported)
    : Object(std::move(name)), properties_(std::move(properties)), renderQueue_(renderQueue), supported_(supported) {}

Shader* Shader::Find(Engine& engine, std::string_view name) { return Shaders::Of(engine).Find(name); }

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
  for (const auto& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

void Shader::Redeclare(std::vector<ShaderProperty> properties, int renderQueue, bool supported) {
  properties_ = std::move(properties);
  renderQueue_ = renderQueue;
  supported_ = supported;
}

}  // namespace vorn
