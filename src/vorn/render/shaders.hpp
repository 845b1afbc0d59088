#pragma once
// The engine's shader registry: one per engine. It starts with the built-in shaders (names
// below, as the classic engine calls them). Any other name is looked up once in the resources
// as "shaders/NAME" (the renderer's .glsl file) and registered with the properties that file
// declares; scene files and components may also register or redeclare shaders by hand.
#include <map>
#include <set>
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
// Text meshes: the font's glyph texture tinted by the vertex colour, in a dark halo.
inline constexpr std::string_view Text = "GUI/Text Shader";
}  // namespace BuiltinShaders

class Shaders {
 public:
  explicit Shaders(Engine& engine);
  static Shaders& Of(Engine& engine);

  // Absent (null) for a name neither registered nor a readable shader resource.
  Shader* Find(std::string_view name);
  // Adds a shader, or redeclares the one already registered under that name.
  Shader& Register(std::string name, std::vector<ShaderProperty> properties,
                   int renderQueue = RenderQueue::Geometry, bool supported = true);

 private:
  Shader* LoadResource(std::string_view name);

  Engine& engine_;
  std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders_;
  // Names with no usable resource, so a per-frame lookup does not go to the disk again.
  std::set<std::string, std::less<>> missing_;
};

}  // namespace vorn
