#pragma once
// Builds one scene file into the engine's scene (used by scene_file.cpp only). Nodes and their
// components come first, then settings are bound (so references may point forwards), then the
// command-line overrides. The render parts of a node (primitive, material, text, camera) and
// the file's shaders and sky are in scene_render.cpp.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json.hpp>

#include "vorn/scene_file/field_binding.hpp"
#include "vorn/scene_file/scene_file.hpp"

namespace vorn {

class AudioClip;
class Material;

class SceneBuilder final : public ReferenceResolver {
 public:
  SceneBuilder(Engine& engine, const ComponentRegistry& registry, std::string fileName);

  // Throws SceneFileError or SceneOverrideError.
  void Build(const boost::json::value& root, const SceneLoadOptions& options);
  // After a failed build: every node and material the file made goes again.
  void DestroyBuilt();
  void FillIndex(SceneFileIndex& index) const;

  Node* ResolveNode(std::string_view path) const override;
  Component* ResolveComponent(std::string_view reference) const override;
  Shader* ResolveShader(std::string_view name) const override;

 private:
  struct BuiltComponent {
    Handle<Component> component;
    const ComponentRegistry::Entry* entry;
    const boost::json::object* settings;  // null when the file gives none
    bool enabled;
    std::string pointer;
    std::string nodePath;
    std::string typeName;
  };

  // --- Reading the file.
  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const;
  const boost::json::object& Object(const boost::json::value& value, const std::string& pointer) const;
  const boost::json::array* OptionalArray(const boost::json::object& object, std::string_view key,
                                          const std::string& pointer) const;
  void CheckKeys(const boost::json::object& object, const std::string& pointer,
                 std::initializer_list<std::string_view> allowed) const;
  // One plain value with the conversions of component settings; false when the key is absent.
  template <class T>
  bool Read(const boost::json::object& object, std::string_view key, const std::string& pointer, T& out) const {
    auto it = object.find(key);
    if (it == object.end()) return false;
    try {
      field_binding::Bind(out, it->value(), *this);
    } catch (const FieldBindingError& e) {
      Fail(pointer + "/" + std::string(key) + e.pointer(), e.what());
    }
    return true;
  }

  // --- Nodes and components (scene_builder.cpp).
  void BuildNode(const boost::json::value& value, const std::string& pointer, bool topLevel, Node* parent,
                 const std::string& parentPath);
  void AddComponent(Node& node, const boost::json::value& value, const std::string& pointer,
                    const std::string& nodePath);
  void BindSettings();
  void ApplyOverride(const SceneOverride& o) const;

  // --- Render parts (scene_render.cpp).
  void RegisterShaders(const boost::json::array& shaders, const std::string& pointer);
  void BuildSky(const boost::json::value& sky, const std::string& pointer);
  void BuildRenderParts(Node& node, const boost::json::object& description, const std::string& pointer);
  Material& BuildMaterial(const boost::json::object& description, const std::string& pointer, const std::string& defaultName);

  Engine& engine_;
  const ComponentRegistry& registry_;
  std::string fileName_;
  std::vector<Handle<Node>> roots_;
  std::vector<Handle<Material>> materials_;
  std::vector<Handle<AudioClip>> clips_;
  std::unordered_map<std::string, Node*> paths_;  // null: ambiguous
  std::map<std::pair<Node*, std::string>, Component*> byType_;
  std::vector<BuiltComponent> built_;
};

}  // namespace vorn
