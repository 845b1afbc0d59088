#pragma once
// Builds WAV files in memory for the tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorn::testing_wav {

inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A RIFF/WAVE file around `data` in the given format; `declaredData` overrides the data size.
inline std::vector<std::uint8_t> Wav(unsigned tag, unsigned channels, unsigned rate, unsigned bits,
                                     const std::vector<std::uint8_t>& data, bool extensible = false,
                                     long long declaredData = -1) {
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);
  PutTag(b, "WAVE");
  PutTag(b, "LIST");  // an unrelated chunk of odd size must be skipped with its pad byte
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  PutTag(b, "fmt ");
  Put32(b, extensible ? 40 : 16);
  Put16(b, extensible ? 0xFFFE : tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  if (extensible) {
    Put16(b, 22);
    Put16(b, bits);
    Put32(b, 0);
    Put16(b, tag);  // sub-format GUID: the tag, then the fixed tail
    const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
  }
  PutTag(b, "data");
  Put32(b, declaredData >= 0 ? static_cast<std::uint32_t>(declaredData) : static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// 16-bit mono PCM of the given samples.
inline std::vector<std::uint8_t> Mono16(const std::vector<std::int16_t>& samples, unsigned rate) {
  std::vector<std::uint8_t> data;
  for (const std::int16_t s : samples) Put16(data, static_cast<std::uint16_t>(s));
  return Wav(1, 1, rate, 16, data);
}

}  // namespace vorn::testing_wav
