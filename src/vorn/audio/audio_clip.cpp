#include "vorn/audio/audio_clip.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "vorn/core/engine.hpp"

namespace vorn {

AudioClip::AudioClip(std::string name, PcmAudio audio)
    : Object(std::move(name)), audio_(std::make_shared<const PcmAudio>(std::move(audio))) {}

AudioClip* AudioClip::Load(Engine& engine, std::string_view path) {
  const auto file = engine.resources().Find(path, {".wav"});
  if (!file) return nullptr;
  std::ifstream in(*file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = DecodeWav(bytes);
  if (auto* error = std::get_if<std::string>(&decoded)) {
    engine.console().LogWarning(fmt::format("Audio clip {} ({}) unreadable: {}", path, file->string(), *error));
    return nullptr;
  }
  PcmAudio& audio = std::get<PcmAudio>(decoded);
  if (!audio.warning.empty())
    engine.console().LogWarning(fmt::format("Audio clip {} ({}) damaged: {}", path, file->string(), audio.warning));
  const size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  return &engine.CreateAsset<AudioClip>(std::move(name), std::move(audio));
}

}  // namespace vorn
