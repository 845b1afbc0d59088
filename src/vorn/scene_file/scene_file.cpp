#include "vorn/scene_file/scene_file.hpp"

#include "vorn/core/engine.hpp"
#include "vorn/scene_file/json_text.hpp"
#include "vorn/scene_file/scene_builder.hpp"

namespace vorn {

SceneFileError::SceneFileError(std::string file, std::string place, std::string problem)
    : std::runtime_error(file + ": " + (place.empty() ? "" : place + ": ") + problem),
      file_(std::move(file)),
      place_(std::move(place)),
      problem_(std::move(problem)) {}

Scene& LoadSceneText(Engine& engine, const ComponentRegistry& registry, std::string_view text,
                     const std::string& fileName, const SceneLoadOptions& options, SceneFileIndex* index) {
  boost::json::value root;
  try {
    root = ParseJsonText(text);
  } catch (const JsonSyntaxError& e) {
    throw SceneFileError(fileName, e.place(), e.problem());
  }
  std::string name = std::filesystem::path(fileName).stem().string();
  if (root.is_object())
    if (const auto* given = root.get_object().if_contains("name"); given && given->is_string()) name = given->get_string();

  Scene& scene = engine.NewScene(name);
  SceneBuilder builder(engine, registry, fileName);
  engine.BeginSceneLoad();
  try {
    builder.Build(root, options);
  } catch (...) {
    builder.DestroyBuilt();
    engine.EndSceneLoad();
    throw;
  }
  if (index) builder.FillIndex(*index);
  engine.EndSceneLoad();
  return scene;
}

Scene& LoadSceneFile(Engine& engine, const ComponentRegistry& registry, const std::filesystem::path& file,
                     const SceneLoadOptions& options, SceneFileIndex* index) {
  const auto text = ReadTextFile(file);
  if (!text) throw SceneFileError(file.string(), "", "cannot read the file");
  return LoadSceneText(engine, registry, *text, file.string(), options, index);
}

}  // namespace vorn
