#pragma once
// A shader as the engine sees it: a name, whether this platform can run it, the properties it
// declares (with their defaults) and the render queue its materials use unless they say
// otherwise. What it draws is the renderer's business.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/core/object.hpp"

namespace vorn {

class Engine;

enum class ShaderPropertyType { Color, Vector, Float, Int, Texture };

struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  // Colours and vectors use all four components, numbers only x; textures none.
  Vector4 defaultValue{0};
};

// The classic engine's queue numbers: lower queues draw first.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Shader final : public Object {
 public:
  Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue = RenderQueue::Geometry,
         bool supported = true);

  // The registered shader of that name, or null (see Shaders).
  static Shader* Find(Engine& engine, std::string_view name);

  bool isSupported() const { return supported_; }
  int renderQueue() const { return renderQueue_; }
  std::span<const ShaderProperty> properties() const { return properties_; }
  bool HasProperty(std::string_view name) const { return FindProperty(name) != nullptr; }
  const ShaderProperty* FindProperty(std::string_view name) const;

  // A later registration under the same name redeclares the shader in place, so materials
  // made from it keep working.
  void Redeclare(std::vector<ShaderProperty> properties, int renderQueue, bool supported);

 private:
  std::vector<ShaderProperty> properties_;
  int renderQueue_;
  bool supported_;
};

}  // namespace vorn
