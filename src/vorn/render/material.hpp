#pragma once
// A material: a shader plus named values. Values are stored whatever the shader declares (as
// the classic engine does); HasProperty answers from the shader. Reading a value never set
// gives the shader's default, or zero / black / absent when the shader does not declare it.
// Ints and floats share one number per name, colours and vectors one four-vector per name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/core/object.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/render/texture.hpp"

namespace vorn {

class Material final : public Object {
 public:
  explicit Material(Shader* shader, std::string name = {});
  // A copy of another material: shader, queue, keywords and every value (same name).
  Material(const Material& source);
  Material& operator=(const Material&) = delete;

  Shader* shader() const { return shader_.get(); }
  void SetShader(Shader* shader);

  // The material's own queue, or its shader's when it has none (-1).
  int renderQueue() const;
  void SetRenderQueue(int queue) { renderQueue_ = queue; Touch(); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  std::span<const std::string> shaderKeywords() const { return keywords_; }

  bool HasProperty(std::string_view name) const { return shader_ && shader_->HasProperty(name); }

  void SetColor(std::string_view name, const Color& color);
  Color GetColor(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& value);
  Vector4 GetVector(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
  int GetInt(std::string_view name) const;
  void SetTexture(std::string_view name, Texture* texture);
  Texture* GetTexture(std::string_view name) const;

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& color) { SetColor("_Color", color); }
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(Texture* texture) { SetTexture("_MainTex", texture); }

  // Changes on every edit, so a renderer knows when to read the material again.
  std::uint64_t version() const { return version_; }

 private:
  enum class Kind { Vector, Number, Texture };
  struct Value {
    std::string name;
    Kind kind;
    Vector4 vector{0};
    Handle<Texture> texture;
  };
  Value* Lookup(std::string_view name, Kind kind);
  const Value* Lookup(std::string_view name, Kind kind) const;
  Value& Slot(std::string_view name, Kind kind);
  Vector4 ShaderDefault(std::string_view name) const;
  void Touch() { ++version_; }

  Handle<Shader> shader_;
  int renderQueue_ = -1;
  std::vector<std::string> keywords_;
  std::vector<Value> values_;
  std::uint64_t version_ = 0;
};

}  // namespace vorn
