#include "vorn/audio/wav.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vorn {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float Sample(const uint8_t* p, uint16_t format, uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
    case 24: return static_cast<float>(static_cast<int32_t>(U32(p) << 8) >> 8) / 8388608.0f;
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

std::variant<PcmAudio, std::string> DecodeWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return std::string("not a RIFF/WAVE file (no RIFF....WAVE header at byte 0)");

  struct Format {
    uint16_t tag, channels, blockAlign, bits;
    uint32_t rate;
  };
  std::optional<Format> format;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const uint32_t declared = U32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (declared < 16 || available < 16) return fmt::format("fmt chunk at byte {} is shorter than 16 bytes", at);
      const uint8_t* f = chunk + 8;
      Format parsed{U16(f), U16(f + 2), U16(f + 12), U16(f + 14), U32(f + 4)};
      if (parsed.tag == kFormatExtensible) {
        if (declared < 40 || available < 40) return fmt::format("extensible fmt chunk at byte {} is truncated", at);
        parsed.tag = U16(f + 24);  // the sub-format GUID starts with the plain format tag
      }
      format = parsed;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return fmt::format("data chunk at byte {} comes before any fmt chunk", at);
      const Format& f = *format;
      const bool pcm = f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
      const bool flt = f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64);
      if (!pcm && !flt) return fmt::format("unsupported sample format {} with {} bits", f.tag, f.bits);
      if (f.channels == 0 || f.rate == 0) return fmt::format("fmt chunk says {} channels at {} Hz", f.channels, f.rate);
      const size_t sampleBytes = f.bits / 8u;
      if (f.blockAlign != sampleBytes * f.channels)
        return fmt::format("block size {} does not fit {} channels of {} bits", f.blockAlign, f.channels, f.bits);
      // Writers that stream to a pipe leave the size open (0 or 0xFFFFFFFF): read what is there.
      const bool open = declared == 0 || declared == 0xFFFFFFFFu;
      const size_t size = open ? available : std::min<size_t>(declared, available);
      const size_t frames = size / f.blockAlign;
      PcmAudio audio;
      if (!open && declared > available)
        audio.warning = fmt::format("data chunk at byte {} declares {} bytes but only {} follow", at, declared, available);
      audio.channels = f.channels;
      audio.sampleRate = static_cast<int>(f.rate);
      audio.samples.resize(frames * f.channels);
      const uint8_t* p = chunk + 8;
      for (float& s : audio.samples) {
        s = Sample(p, f.tag, f.bits);
        p += sampleBytes;
      }
      return audio;
    }
    at = body + declared + (declared & 1u);  // chunks are padded to even sizes
    if (at < body) break;                    // a size that wraps around
  }
  return format ? std::string("no data chunk") : std::string("no fmt chunk");
}

}  // namespace vorn
