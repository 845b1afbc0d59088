#pragma once
// The engine's shader registry: one per engine. It starts with the built-in shaders (names
// below, as the classic engine calls them); scene files register theirs by name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/render/shader.hpp"

namespace vorn {

class Engine;

namespace BuiltinShaders {
// Vertex-coloured, unlit; blend, cull and depth state come from its int properties.
inline constexpr std::string_view InternalColored = "Hidden/Internal-Colored";
inline constexpr std::string_view UnlitColor = "Unlit/Color";
inline constexpr std::string_view UnlitTexture = "Unlit/Texture";
inline constexpr std::string_view SpritesDefault = "Sprites/Default";
inline constexpr std::string_view Standard = "Standard";
// Text meshes: the font's glyph texture tinted by the vertex colour.
inline constexpr std::string_view Text = "GUI/Text Shader";
}  // namespace BuiltinShaders

class Shaders {
 public:
  explicit Shaders(Engine& engine);
  static Shaders& Of(Engine& engine);

  // Absent (null) for a name never registered.
  Shader* Find(std::string_view name) const;
  // Adds a shader, or redeclares the one already registered under that name.
  Shader& Register(std::string name, std::vector<ShaderProperty> properties,
                   int renderQueue = RenderQueue::Geometry, bool supported = true);

 private:
  std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders_;
};

}  // namespace vorn
