#pragma once
// RIFF/WAVE reading: integer PCM of 8, 16, 24 or 32 bits and 32- or 64-bit float, plain or
// WAVE_FORMAT_EXTENSIBLE, into interleaved float samples in [-1, 1].
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vorn {

struct PcmAudio {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;  // interleaved, channels × frames
  std::string warning;         // set when the file was readable but damaged (cut short)
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Either the audio, or a text that says what is wrong and at which byte.
std::variant<PcmAudio, std::string> DecodeWav(std::span<const std::uint8_t> bytes);

}  // namespace vorn
