#include "vorn/scene_file/scene_builder.hpp"

#include <algorithm>

#include "vorn/audio/audio_clip.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace vorn {
namespace {

namespace json = boost::json;

const std::initializer_list<std::string_view> kSceneKeys = {"name", "description", "shaders", "sky", "nodes"};
const std::initializer_list<std::string_view> kNodeKeys = {
    "name",     "tag",        "active",    "position", "rotation", "scale",  "parent",
    "children", "components", "primitive", "collider", "material", "text",   "camera", "audio"};
const std::initializer_list<std::string_view> kComponentKeys = {"type", "enabled", "settings"};

}  // namespace

SceneBuilder::SceneBuilder(Engine& engine, const ComponentRegistry& registry, std::string fileName)
    : engine_(engine), registry_(registry), fileName_(std::move(fileName)) {}

void SceneBuilder::Build(const json::value& root, const SceneLoadOptions& options) {
  const json::object& scene = Object(root, "");
  CheckKeys(scene, "", kSceneKeys);
  std::string text;
  Read(scene, "name", "", text);
  Read(scene, "description", "", text);
  // Shaders first: materials anywhere in the file may use them.
  if (const json::array* shaders = OptionalArray(scene, "shaders", "")) RegisterShaders(*shaders, "/shaders");
  if (const json::value* sky = scene.if_contains("sky")) BuildSky(*sky, "/sky");
  if (const json::array* nodes = OptionalArray(scene, "nodes", ""))
    for (std::size_t i = 0; i < nodes->size(); ++i)
      BuildNode((*nodes)[i], "/nodes/" + std::to_string(i), true, nullptr, {});
  BindSettings();
  for (const SceneOverride& o : options.overrides) ApplyOverride(o);
}

void SceneBuilder::DestroyBuilt() {
  for (auto& root : roots_)
    if (Node* node = root.get()) engine_.DestroyImmediate(*node);
  for (auto& material : materials_)
    if (Material* m = material.get()) engine_.DestroyImmediate(*m);
  for (auto& clip : clips_)
    if (AudioClip* c = clip.get()) engine_.DestroyImmediate(*c);
  engine_.scene().skybox.reset();
}

void SceneBuilder::FillIndex(SceneFileIndex& index) const {
  for (const BuiltComponent& built : built_) index.push_back({built.typeName, built.component});
}

Node* SceneBuilder::ResolveNode(std::string_view path) const {
  auto it = paths_.find(std::string(path));
  if (it == paths_.end()) return nullptr;
  if (!it->second)
    throw FieldBindingError("", "ambiguous reference \"" + std::string(path) + "\": several nodes have that path");
  return it->second;
}

Component* SceneBuilder::ResolveComponent(std::string_view reference) const {
  const auto hash = reference.rfind('#');
  Node* node = ResolveNode(reference.substr(0, hash));
  if (!node) return nullptr;
  auto it = byType_.find({node, std::string(reference.substr(hash + 1))});
  return it == byType_.end() ? nullptr : it->second;
}

Shader* SceneBuilder::ResolveShader(std::string_view name) const { return Shader::Find(engine_, name); }

void SceneBuilder::Fail(const std::string& place, const std::string& problem) const {
  throw SceneFileError(fileName_, place.empty() ? "/" : place, problem);
}

const json::object& SceneBuilder::Object(const json::value& value, const std::string& pointer) const {
  if (!value.is_object()) Fail(pointer, "expected an object, found " + std::string(field_binding::KindOf(value)));
  return value.get_object();
}

const json::array* SceneBuilder::OptionalArray(const json::object& object, std::string_view key,
                                               const std::string& pointer) const {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (!it->value().is_array())
    Fail(pointer + "/" + std::string(key), "expected an array, found " + std::string(field_binding::KindOf(it->value())));
  return &it->value().get_array();
}

void SceneBuilder::CheckKeys(const json::object& object, const std::string& pointer,
                             std::initializer_list<std::string_view> allowed) const {
  if (auto unknown = FindUnknownKey(object, allowed))
    Fail(pointer + "/" + field_binding::PointerSegment(unknown->key), unknown->message);
}

void SceneBuilder::BuildNode(const json::value& value, const std::string& pointer, bool topLevel, Node* parent,
                             const std::string& parentPath) {
  const json::object& description = Object(value, pointer);
  CheckKeys(description, pointer, kNodeKeys);
  std::string name;
  if (!Read(description, "name", pointer, name)) Fail(pointer, "a node needs a \"name\"");
  if (name.empty() || name.find_first_of("/#") != std::string::npos)
    Fail(pointer + "/name", "a node name must be non-empty and contain neither '/' nor '#'");

  std::string parentReference;
  std::string basePath = parentPath;
  if (Read(description, "parent", pointer, parentReference)) {
    if (!topLevel) Fail(pointer + "/parent", "only top-level nodes name a parent; this one is nested already");
    try {
      parent = ResolveNode(parentReference);
    } catch (const FieldBindingError& e) {
      Fail(pointer + "/parent", e.what());
    }
    if (!parent)
      Fail(pointer + "/parent", "dangling reference \"" + parentReference + "\": no node of that path earlier in this file");
    basePath = parentReference;
  }
  const std::string path = basePath.empty() ? name : basePath + "/" + name;

  Node& node = engine_.scene().CreateNode(name, parent);
  if (!parent) roots_.emplace_back(node);
  auto [it, fresh] = paths_.emplace(path, &node);
  if (!fresh) it->second = nullptr;  // two nodes share the path: references to it are ambiguous

  std::string tag;
  if (Read(description, "tag", pointer, tag)) node.SetTag(tag);
  Vector3 v{0};
  if (Read(description, "position", pointer, v)) node.SetLocalPosition(v);
  if (Read(description, "rotation", pointer, v)) node.SetLocalEulerAngles(v);
  if (Read(description, "scale", pointer, v)) node.SetLocalScale(v);
  bool active = true;
  if (Read(description, "active", pointer, active)) node.SetActive(active);

  BuildRenderParts(node, description, pointer);
  if (const json::array* components = OptionalArray(description, "components", pointer))
    for (std::size_t i = 0; i < components->size(); ++i)
      AddComponent(node, (*components)[i], pointer + "/components/" + std::to_string(i), path);
  if (const json::array* children = OptionalArray(description, "children", pointer))
    for (std::size_t i = 0; i < children->size(); ++i)
      BuildNode((*children)[i], pointer + "/children/" + std::to_string(i), false, &node, path);
}

void SceneBuilder::AddComponent(Node& node, const json::value& value, const std::string& pointer,
                                const std::string& nodePath) {
  const json::object& description = Object(value, pointer);
  CheckKeys(description, pointer, kComponentKeys);
  std::string typeName;
  if (!Read(description, "type", pointer, typeName)) Fail(pointer, "a component needs a \"type\"");
  const ComponentRegistry::Entry* entry = registry_.Find(typeName);
  if (!entry) Fail(pointer + "/type", "unknown component type \"" + typeName + "\"");
  bool enabled = true;
  Read(description, "enabled", pointer, enabled);
  const json::object* settings = nullptr;
  if (auto it = description.find("settings"); it != description.end()) settings = &Object(it->value(), pointer + "/settings");

  Component* component = nullptr;
  try {
    component = &entry->create(node);
  } catch (const std::exception& e) {
    Fail(pointer, "cannot create " + typeName + ": " + e.what());
  }
  byType_.emplace(std::pair{&node, typeName}, component);
  built_.push_back({Handle<Component>(component), entry, settings, enabled, pointer, nodePath, typeName});
}

void SceneBuilder::BindSettings() {
  for (const BuiltComponent& built : built_) {
    Component& component = *built.component;
    if (built.settings) {
      try {
        built.entry->bind(component, *built.settings, *this);
      } catch (const FieldBindingError& e) {
        const std::string& inner = e.pointer();
        const auto fieldEnd = inner.find('/', 1);
        const std::string field = inner.substr(1, fieldEnd == std::string::npos ? std::string::npos : fieldEnd - 1);
        Fail(built.pointer + "/settings" + inner + " (node " + built.nodePath + ", " + built.typeName + "." + field + ")",
             e.what());
      } catch (const std::exception& e) {
        Fail(built.pointer + "/settings (node " + built.nodePath + ", " + built.typeName + ")", e.what());
      }
    }
    if (!built.enabled) component.SetEnabled(false);
  }
}

void SceneBuilder::ApplyOverride(const SceneOverride& o) const {
  if (!registry_.Find(o.typeName)) throw SceneOverrideError(o.origin + ": no component type " + o.typeName + " is registered");
  bool found = false;
  for (const BuiltComponent& built : built_) {
    if (built.typeName != o.typeName) continue;
    found = true;
    try {
      built.entry->bind(*built.component, o.settings, *this);
    } catch (const FieldBindingError& e) {
      throw SceneOverrideError(o.origin + ": " + o.typeName + "." + e.pointer().substr(1) + ": " + e.what());
    } catch (const std::exception& e) {
      throw SceneOverrideError(o.origin + ": " + e.what());
    }
  }
  if (!found && o.required) throw SceneOverrideError(o.origin + ": the scene has no " + o.typeName);
}

}  // namespace vorn
