#pragma once
// Compiled programs by shader name. The source of shader "Unlit/Color" is the resource
// "shaders/Unlit/Color" (a .glsl file). A shader whose file is missing or does not compile is
// reported once on the console and drawn with a plain magenta program instead, so a broken
// shader shows up on screen without stopping the run.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "desktop/gl/shader_program.hpp"
#include "vorn/core/console.hpp"
#include "vorn/core/resources.hpp"

namespace desktop::gl {

class ShaderLibrary {
 public:
  ShaderLibrary(const vorn::Resources& resources, vorn::Console& console);

  // Never null; the first call per name compiles.
  const ShaderProgram& Get(std::string_view shaderName);
  // False when the shader's file is missing or broken (it then draws magenta).
  bool Has(std::string_view shaderName);
  // The magenta program, for draws without a material or with an unsupported shader.
  const ShaderProgram& missing() const { return fallback_; }

 private:
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const ShaderProgram* Load(std::string_view shaderName);

  const vorn::Resources& resources_;
  vorn::Console& console_;
  ShaderProgram fallback_;
  // Null for a shader that failed; it is not tried again.
  std::unordered_map<std::string, std::unique_ptr<ShaderProgram>, StringHash, std::equal_to<>> programs_;
};

}  // namespace desktop::gl
