#include "desktop/gl/shader_library.hpp"

#include <fmt/format.h>

#include "vorn/scene_file/json_text.hpp"

namespace desktop::gl {
namespace {

constexpr std::string_view kFallback = R"(
#ifdef VERTEX
void main() { gl_Position = vorn_MatrixVP * vorn_ObjectToWorld * vec4(vorn_Position, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

}  // namespace

ShaderLibrary::ShaderLibrary(const vorn::Resources& resources, vorn::Console& console)
    : resources_(resources), console_(console), fallback_("(missing shader)", kFallback) {}

const ShaderProgram& ShaderLibrary::Get(std::string_view shaderName) {
  const ShaderProgram* program = Load(shaderName);
  return program ? *program : fallback_;
}

bool ShaderLibrary::Has(std::string_view shaderName) { return Load(shaderName) != nullptr; }

const ShaderProgram* ShaderLibrary::Load(std::string_view shaderName) {
  if (auto it = programs_.find(shaderName); it != programs_.end()) return it->second.get();
  std::unique_ptr<ShaderProgram> program;
  const std::string resource = fmt::format("shaders/{}", shaderName);
  if (auto file = resources_.Find(resource, {".glsl"})) {
    if (const auto source = vorn::ReadTextFile(*file)) {
      try {
        program = std::make_unique<ShaderProgram>(file->string(), *source);
      } catch (const GlError& e) {
        console_.LogWarning(fmt::format("[Renderer] {}; drawn magenta", e.what()));
      }
    } else {
      console_.LogWarning(fmt::format("[Renderer] shader {}: {} is unreadable; drawn magenta", shaderName, file->string()));
    }
  } else {
    console_.LogWarning(fmt::format("[Renderer] shader {}: no {}.glsl in the resources; drawn magenta", shaderName, resource));
  }
  const ShaderProgram* result = program.get();
  programs_.emplace(std::string(shaderName), std::move(program));
  return result;
}

}  // namespace desktop::gl
