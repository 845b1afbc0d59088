#include "vorn/render/material.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {

Material::Material(Shader* shader, std::string name) : Object(std::move(name)), shader_(shader) {}

Material::Material(const Material& source)
    : Object(source.name()),
      shader_(source.shader_),
      renderQueue_(source.renderQueue_),
      keywords_(source.keywords_),
      values_(source.values_) {}

void Material::SetShader(Shader* shader) {
  shader_ = shader;
  Touch();
}

int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue() : RenderQueue::Geometry;
}

void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
  Touch();
}

void Material::DisableKeyword(std::string_view keyword) {
  std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
  Touch();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

Material::Value* Material::Lookup(std::string_view name, Kind kind) {
  for (auto& v : values_)
    if (v.kind == kind && v.name == name) return &v;
  return nullptr;
}

const Material::Value* Material::Lookup(std::string_view name, Kind kind) const {
  return const_cast<Material*>(this)->Lookup(name, kind);
}

Material::Value& Material::Slot(std::string_view name, Kind kind) {
  Touch();
  if (Value* v = Lookup(name, kind)) return *v;
  return values_.emplace_back(Value{std::string(name), kind, Vector4(0), {}});
}

Vector4 Material::ShaderDefault(std::string_view name) const {
  const ShaderProperty* p = shader_ ? shader_->FindProperty(name) : nullptr;
  return p ? p->defaultValue : Vector4(0);
}

void Material::SetColor(std::string_view name, const Color& c) { Slot(name, Kind::Vector).vector = {c.r, c.g, c.b, c.a}; }

Color Material::GetColor(std::string_view name) const {
  const Vector4 v = GetVector(name);
  return {v.x, v.y, v.z, v.w};
}

void Material::SetVector(std::string_view name, const Vector4& value) { Slot(name, Kind::Vector).vector = value; }

Vector4 Material::GetVector(std::string_view name) const {
  const Value* v = Lookup(name, Kind::Vector);
  return v ? v->vector : ShaderDefault(name);
}

void Material::SetFloat(std::string_view name, float value) { Slot(name, Kind::Number).vector.x = value; }

float Material::GetFloat(std::string_view name) const {
  const Value* v = Lookup(name, Kind::Number);
  return v ? v->vector.x : ShaderDefault(name).x;
}

int Material::GetInt(std::string_view name) const { return static_cast<int>(std::lround(GetFloat(name))); }

void Material::SetTexture(std::string_view name, Texture* texture) { Slot(name, Kind::Texture).texture = texture; }

Texture* Material::GetTexture(std::string_view name) const {
  const Value* v = Lookup(name, Kind::Texture);
  return v ? v->texture.get() : nullptr;
}

}  // namespace vorn
