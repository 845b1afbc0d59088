#pragma once
// The headset telemetry's encoders: stateless, each writing into a record buffer at a byte
// offset. Values an encoder refuses (non-finite, out of range) leave the bytes untouched and
// return false, so the caller keeps the field's flag clear.
#include <cstdint>
#include <span>

#include "vorn/core/math.hpp"

namespace vantrel {

class PicoHeadsetTelemetry {
 public:
  static constexpr int RecordBytes = 56;
  static constexpr int MaxPacketRecords = 60;
  static constexpr int LuminanceGridBytes = 64;  // 8 x 8

  struct Context;  // telemetry_context.hpp

  static bool Finite(double v);
  // Low 16 bits of `value`, little-endian.
  static void Put16(std::span<std::uint8_t> b, int offset, std::int32_t value);
  static bool PutVector(std::span<std::uint8_t> b, int offset, const vorn::Vector3& v, float scale);
  // Smallest-three form; adds the left-out component's index to `flags` (bits 11-12).
  static bool PutQuaternion(std::span<std::uint8_t> b, int offset, const vorn::Quaternion& q, int& flags);
  // Azimuth and elevation of the normalised direction.
  static bool PutDirection(std::span<std::uint8_t> b, int offset, const vorn::Vector3& v);
  // Millimetres in hundredths, for 0 < v <= 20.
  static bool PutPupil(std::span<std::uint8_t> b, int offset, float v);
  // One byte, for 0 <= v <= 1.
  static bool PutOpenness(std::span<std::uint8_t> b, int offset, float v);
  // Record time after the packet's first record, in units of 0.1 ms.
  static void PutTimeOffset(std::span<std::uint8_t> b, std::int64_t recordUs, std::int64_t firstRecordUs);

  // Second byte of a record's area-of-interest pair: the phase as a byte (-1 becomes 255).
  static std::uint8_t BreathingPhaseByte(int phase);
  // Rec. 709 luma of one 8-bit RGB pixel.
  static std::uint8_t LuminanceByte(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // `rgba` holds the 64 pixels of the 8 x 8 read-back, 4 bytes each, in delivery order.
  static void LuminanceGrid(std::span<const std::uint8_t, 4 * LuminanceGridBytes> rgba,
                            std::span<std::uint8_t, LuminanceGridBytes> grid);
};

}  // namespace vantrel
