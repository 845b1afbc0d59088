// `vantrel media info FILE`: what a person preparing content needs to know about a movie,
// found out by preparing it with the engine's own player and decoding its first picture; a
// movie the training would refuse is refused here too, for the same reason.
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <thread>

#include "command.hpp"
#include "movie/movie_format.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/json_writer.hpp"
#include "vorn/video/video_player.hpp"

namespace vantrel::app {
namespace {

constexpr int kTextureLimit = 4096;
constexpr double kPrepareSeconds = 60;  // a slow network source may take a while to open

struct Prepared {
  int width = 0;
  int height = 0;
  double length = 0;
};

// Prepares `url` as the training does and decodes its first picture, which the training needs
// before it counts the movie as playing; the error text when that fails, in the player's or
// the training's words.
std::optional<Prepared> Prepare(const std::string& url, std::string& error) {
  vorn::Engine engine;
  vorn::VideoPlayer& player = engine.NewScene("media").CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
  player.playOnAwake = false;
  player.audioOutputMode = vorn::VideoAudioOutputMode::None;
  player.renderMode = vorn::VideoRenderMode::APIOnly;  // the picture is needed, not a texture of it
  player.sendFrameReadyEvents = true;
  player.url = url;
  std::optional<Prepared> prepared;
  bool answered = false;
  player.prepareCompleted.Subscribe([&](vorn::VideoPlayer& p) {
    prepared = Prepared{p.width(), p.height(), p.length()};
    if (const std::string_view refusal = PicoMovieFormat::Refusal(p.width(), p.height()); !refusal.empty()) {
      error = fmt::format("{}: {} ({} x {})", url, refusal, p.width(), p.height());
      answered = true;
      return;
    }
    p.Play();
  });
  player.frameReady.Subscribe([&](vorn::VideoPlayer&, std::int64_t) { answered = true; });
  player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& message) {
    error = message;
    answered = true;
  });
  player.Prepare();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPrepareSeconds);
  while (!answered) {
    if (std::chrono::steady_clock::now() > deadline) {
      error = fmt::format("{} did not {} within {} s", url, prepared ? "show a picture" : "open", kPrepareSeconds);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.Step();
  }
  if (!error.empty()) return std::nullopt;
  return prepared;
}

int RunInfo(const std::string& file, const std::string& projection, bool json) {
  std::string error;
  const auto prepared = Prepare(file, error);
  if (!prepared) {
    fmt::print(stderr, "media info: {}\n", error);
    return kExitFailure;
  }
  const auto [width, height, length] = *prepared;
  const std::string format = PicoMovieFormat::Resolve(file, width, height, projection);
  const auto [textureWidth, textureHeight] = PicoMovieFormat::TextureSize(width, height, kTextureLimit);
  const float eyeAspect = PicoMovieFormat::EyeAspect(width, height, format);
  if (json) {
    const boost::json::object info{{"width", width},
                                   {"height", height},
                                   {"length", length},
                                   {"format", format},
                                   {"textureWidth", textureWidth},
                                   {"textureHeight", textureHeight},
                                   {"eyeAspect", vorn::ShortestDouble(eyeAspect)}};
    fmt::print("{}\n", vorn::JsonText(info));
    return kExitOk;
  }
  fmt::print("file:        {}\n", file);
  fmt::print("size:        {} x {} pixels\n", width, height);
  fmt::print("length:      {:.3f} s\n", length);
  fmt::print("format:      {} (requested: {})\n", format, projection);
  fmt::print("texture:     {} x {} (limit {})\n", textureWidth, textureHeight, kTextureLimit);
  fmt::print("eye aspect:  {:.4f}\n", eyeAspect);
  return kExitOk;
}

const CommandRegistration registration("media", [](CLI::App& parent, int& exitCode) {
  auto* media = parent.add_subcommand("media", "Look at movies the way the training will");
  media->require_subcommand(1);
  auto* info = media->add_subcommand("info", "Prepare a movie and print its size, length and resolved format");
  static std::string file;
  static std::string projection = "auto";
  static bool json = false;
  info->add_option("FILE", file, "Movie file or URL")->required();
  info->add_option("--projection", projection, "Format the session asks for (flat, 180_sbs, 360_tb, ... or auto)")
      ->capture_default_str();
  info->add_flag("--json", json, "Print one JSON object");
  info->callback([&exitCode] { exitCode = RunInfo(file, projection, json); });
});

}  // namespace
}  // namespace vantrel::app
