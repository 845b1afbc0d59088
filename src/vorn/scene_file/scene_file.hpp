#pragma once
// Scene files (assets/scenes/NAME.json): a scene's nodes with their transforms and components.
// docs/platform.md describes the format. A file is built completely, then its components
// wake up in file order; a file with any error builds nothing that runs.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "vorn/scene_file/component_registry.hpp"

namespace vorn {

class Engine;
class Scene;

// `what()` is "FILE: PLACE: PROBLEM"; the place is a JSON pointer into the file, followed for
// a component setting by the node path and the field ("/nodes/0/components/1/settings/Port
// (node World/Relay, VantrelVornWebSocketClient.Port)"), or a line and column for bad JSON;
// a file that cannot be read has none ("FILE: PROBLEM").
class SceneFileError : public std::runtime_error {
 public:
  SceneFileError(std::string file, std::string place, std::string problem);
  const std::string& file() const { return file_; }
  const std::string& place() const { return place_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string place_;
  std::string problem_;
};

// Settings applied on top of the file's, to every component of a type, before any of them
// wakes (a command line pointing a scene at another relay, say).
struct SceneOverride {
  std::string typeName;
  boost::json::object settings;
  std::string origin;     // how it was asked for, for messages ("--set Relay.Port=9000")
  bool required = true;   // a scene without a component of the type is an error
};

// An override that does not fit: "ORIGIN: problem".
class SceneOverrideError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SceneLoadOptions {
  std::vector<SceneOverride> overrides;
};

// The components a file built, with the type names it gave them, in file order.
struct SceneFileComponent {
  std::string typeName;
  Handle<Component> component;
};
using SceneFileIndex = std::vector<SceneFileComponent>;

// Replaces the engine's scene with the file's. On error throws SceneFileError (or
// SceneOverrideError) and leaves an empty scene behind: no component of the file has run.
Scene& LoadSceneFile(Engine& engine, const ComponentRegistry& registry, const std::filesystem::path& file,
                     const SceneLoadOptions& options = {}, SceneFileIndex* index = nullptr);
// The same from text; `fileName` names it in messages and gives the default scene name.
Scene& LoadSceneText(Engine& engine, const ComponentRegistry& registry, std::string_view json,
                     const std::string& fileName, const SceneLoadOptions& options = {},
                     SceneFileIndex* index = nullptr);

}  // namespace vorn
