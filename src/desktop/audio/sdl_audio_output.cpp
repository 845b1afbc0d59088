#include "desktop/audio/sdl_audio_output.hpp"

#include <SDL.h>

#include "vorn/audio/audio_mixer.hpp"

namespace desktop {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

class SdlAudioOutput final : public vorn::AudioMixer {
 public:
  SdlAudioOutput() : AudioMixer(kRate, kChannels) {}
  ~SdlAudioOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // returns once no callback is running
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(std::string& error) {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = [](void* self, Uint8* stream, int bytes) {
      static_cast<SdlAudioOutput*>(self)->Render(
          std::span(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float)));
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to the device's own format, so the mixer's is fixed.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      error = std::string("no sound device: ") + SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<vorn::AudioOutput> OpenSdlAudioOutput(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio unavailable: ") + SDL_GetError();
    return nullptr;
  }
  auto output = std::make_unique<SdlAudioOutput>();
  if (!output->Open(error)) return nullptr;
  return output;
}

}  // namespace desktop
