// The render parts of a scene file: shaders it registers, its sky, and per node a primitive,
// its material, a text mesh, a camera and an audio source.
#include "vorn/audio/audio_clip.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"
#include "vorn/scene_file/scene_builder.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vorn {

// Enumerators by name in scene files.
BOOST_DESCRIBE_ENUM(PrimitiveType, Sphere, Cube, Quad)
BOOST_DESCRIBE_ENUM(ShaderPropertyType, Color, Vector, Float, Int, Texture)
BOOST_DESCRIBE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
                    LowerCenter, LowerRight)
BOOST_DESCRIBE_ENUM(TextAlignment, Left, Center, Right)
BOOST_DESCRIBE_ENUM(FontStyle, Normal, Bold, Italic, BoldAndItalic)
BOOST_DESCRIBE_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing)

namespace {

namespace json = boost::json;

const std::initializer_list<std::string_view> kShaderKeys = {"name", "properties", "queue", "supported"};
const std::initializer_list<std::string_view> kPropertyKeys = {"name", "type", "default"};
const std::initializer_list<std::string_view> kMaterialKeys = {"shader", "name",   "color", "renderQueue",
                                                               "keywords", "colors", "vectors", "floats", "ints"};
const std::initializer_list<std::string_view> kTextKeys = {"text",   "font",  "fontSize", "characterSize", "anchor",
                                                           "alignment", "style", "color", "lineSpacing"};
const std::initializer_list<std::string_view> kCameraKeys = {"clearFlags",    "backgroundColor", "fieldOfView",
                                                             "nearClipPlane", "farClipPlane",    "depth", "stereo"};
const std::initializer_list<std::string_view> kAudioKeys = {"clip", "volume", "loop", "playOnAwake"};

}  // namespace

void SceneBuilder::RegisterShaders(const json::array& shaders, const std::string& pointer) {
  for (std::size_t i = 0; i < shaders.size(); ++i) {
    const std::string at = pointer + "/" + std::to_string(i);
    const json::object& description = Object(shaders[i], at);
    CheckKeys(description, at, kShaderKeys);
    std::string name;
    if (!Read(description, "name", at, name) || name.empty()) Fail(at, "a shader needs a \"name\"");
    std::vector<ShaderProperty> properties;
    if (const json::array* list = OptionalArray(description, "properties", at)) {
      for (std::size_t p = 0; p < list->size(); ++p) {
        const std::string pp = at + "/properties/" + std::to_string(p);
        const json::object& property = Object((*list)[p], pp);
        CheckKeys(property, pp, kPropertyKeys);
        ShaderProperty declared;
        if (!Read(property, "name", pp, declared.name)) Fail(pp, "a property needs a \"name\"");
        if (!Read(property, "type", pp, declared.type)) Fail(pp, "a property needs a \"type\"");
        switch (declared.type) {
          case ShaderPropertyType::Color: {
            Color c = Color::White();
            Read(property, "default", pp, c);
            declared.defaultValue = {c.r, c.g, c.b, c.a};
            break;
          }
          case ShaderPropertyType::Vector: Read(property, "default", pp, declared.defaultValue); break;
          case ShaderPropertyType::Float:
          case ShaderPropertyType::Int: Read(property, "default", pp, declared.defaultValue.x); break;
          case ShaderPropertyType::Texture:
            if (property.contains("default")) Fail(pp + "/default", "a texture property has no default");
            break;
        }
        properties.push_back(std::move(declared));
      }
    }
    int queue = RenderQueue::Geometry;
    Read(description, "queue", at, queue);
    bool supported = true;
    Read(description, "supported", at, supported);
    Shaders::Of(engine_).Register(name, std::move(properties), queue, supported);
  }
}

Material& SceneBuilder::BuildMaterial(const json::object& description, const std::string& pointer,
                                      const std::string& defaultName) {
  CheckKeys(description, pointer, kMaterialKeys);
  std::string shaderName;
  if (!Read(description, "shader", pointer, shaderName)) Fail(pointer, "a material needs a \"shader\"");
  Shader* shader = Shader::Find(engine_, shaderName);
  if (!shader)
    Fail(pointer + "/shader", "unknown shader \"" + shaderName + "\" (built in, a shaders/ resource, or registered under \"shaders\")");
  std::string name = defaultName;
  Read(description, "name", pointer, name);
  Material& material = engine_.CreateAsset<Material>(shader, name);
  materials_.emplace_back(material);

  Color color;
  if (Read(description, "color", pointer, color)) material.SetColor(color);
  int queue = 0;
  if (Read(description, "renderQueue", pointer, queue)) material.SetRenderQueue(queue);
  std::vector<std::string> keywords;
  if (Read(description, "keywords", pointer, keywords))
    for (const auto& keyword : keywords) material.EnableKeyword(keyword);
  // Named values: each group an object of property name to value.
  const auto each = [&](std::string_view group, auto value, auto&& set) {
    auto it = description.find(group);
    if (it == description.end()) return;
    const std::string at = pointer + "/" + std::string(group);
    for (const auto& [property, given] : Object(it->value(), at)) {
      const json::object single{{property, given}};
      Read(single, property, at, value);
      set(std::string_view(property), value);
    }
  };
  each("colors", Color{}, [&](std::string_view p, const Color& c) { material.SetColor(p, c); });
  each("vectors", Vector4{0}, [&](std::string_view p, const Vector4& v) { material.SetVector(p, v); });
  each("floats", 0.0f, [&](std::string_view p, float f) { material.SetFloat(p, f); });
  each("ints", 0, [&](std::string_view p, int i) { material.SetInt(p, i); });
  return material;
}

void SceneBuilder::BuildSky(const json::value& sky, const std::string& pointer) {
  engine_.scene().skybox = &BuildMaterial(Object(sky, pointer), pointer, "Skybox");
}

void SceneBuilder::BuildRenderParts(Node& node, const json::object& description, const std::string& pointer) {
  PrimitiveType primitive{};
  const bool hasPrimitive = Read(description, "primitive", pointer, primitive);
  bool collider = true;
  if (Read(description, "collider", pointer, collider) && !hasPrimitive)
    Fail(pointer + "/collider", "\"collider\" belongs to a \"primitive\"");
  if (hasPrimitive) AddPrimitive(node, primitive, collider);

  if (const json::value* material = description.if_contains("material")) {
    if (!hasPrimitive) Fail(pointer + "/material", "a material needs a \"primitive\" on the node to draw with it");
    node.GetComponent<MeshRenderer>()->SetSharedMaterial(
        &BuildMaterial(Object(*material, pointer + "/material"), pointer + "/material", node.name() + " Material"));
  }

  if (const json::value* textValue = description.if_contains("text")) {
    const std::string at = pointer + "/text";
    if (hasPrimitive) Fail(at, "a text mesh and a primitive cannot share a node");
    const json::object& text = Object(*textValue, at);
    CheckKeys(text, at, kTextKeys);
    TextMesh& mesh = node.AddComponent<TextMesh>();
    std::string s;
    if (Read(text, "text", at, s)) mesh.SetText(s);
    if (Read(text, "font", at, s)) {
      Font* font = Fonts::Of(engine_).Load(s);
      if (!font) Fail(at + "/font", "no font resource \"" + s + "\"");
      mesh.SetFont(font);
    }
    int i = 0;
    float f = 0;
    if (Read(text, "fontSize", at, i)) mesh.SetFontSize(i);
    if (Read(text, "characterSize", at, f)) mesh.SetCharacterSize(f);
    if (Read(text, "lineSpacing", at, f)) mesh.SetLineSpacing(f);
    TextAnchor anchor{};
    if (Read(text, "anchor", at, anchor)) mesh.SetAnchor(anchor);
    TextAlignment alignment{};
    if (Read(text, "alignment", at, alignment)) mesh.SetAlignment(alignment);
    FontStyle style{};
    if (Read(text, "style", at, style)) mesh.SetFontStyle(style);
    Color color;
    if (Read(text, "color", at, color)) mesh.SetColor(color);
  }

  if (const json::value* cameraValue = description.if_contains("camera")) {
    const std::string at = pointer + "/camera";
    const json::object& settings = Object(*cameraValue, at);
    CheckKeys(settings, at, kCameraKeys);
    Camera& camera = node.AddComponent<Camera>();
    CameraClearFlags flags{};
    if (Read(settings, "clearFlags", at, flags)) camera.SetClearFlags(flags);
    Color background;
    if (Read(settings, "backgroundColor", at, background)) camera.SetBackgroundColor(background);
    float f = 0;
    if (Read(settings, "fieldOfView", at, f)) camera.SetFieldOfView(f);
    if (Read(settings, "nearClipPlane", at, f)) camera.SetNearClipPlane(f);
    if (Read(settings, "farClipPlane", at, f)) camera.SetFarClipPlane(f);
    if (Read(settings, "depth", at, f)) camera.SetDepth(f);
    bool stereo = false;
    if (Read(settings, "stereo", at, stereo)) camera.SetStereoEnabled(stereo);
  }

  if (const json::value* audioValue = description.if_contains("audio")) {
    const std::string at = pointer + "/audio";
    const json::object& settings = Object(*audioValue, at);
    CheckKeys(settings, at, kAudioKeys);
    // Set before the source wakes, so that it plays on awake with all of it in place.
    AudioSource& source = node.AddComponent<AudioSource>();
    std::string clip;
    if (Read(settings, "clip", at, clip)) {
      source.clip = AudioClip::Load(engine_, clip);
      if (!source.clip) Fail(at + "/clip", "no audio clip resource \"" + clip + "\"");
      clips_.emplace_back(source.clip);
    }
    Read(settings, "volume", at, source.volume);
    Read(settings, "loop", at, source.loop);
    Read(settings, "playOnAwake", at, source.playOnAwake);
  }
}

}  // namespace vorn
