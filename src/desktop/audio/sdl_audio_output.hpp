#pragma once
// Sound through SDL2's audio device. Implements the engine's AudioOutput by running its
// mixer from SDL's callback thread; does not do positional (3D) sound.
#include <memory>
#include <string>

#include "vorn/audio/audio_output.hpp"

namespace desktop {

// The default device as a float stereo output, or null (with `error` saying why) when the
// machine has no usable sound device; callers then use vorn::SilentAudioOutput.
std::unique_ptr<vorn::AudioOutput> OpenSdlAudioOutput(std::string& error);

}  // namespace desktop
