#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/record_layout.hpp"

namespace vantrel {
namespace {

constexpr double kFullScale = 32767;

// Half to even: nearbyint follows the default rounding mode, round-to-nearest-even. Saturates
// instead of overflowing, so a caller's wild value cannot become undefined behaviour.
std::int32_t RoundHalfEven(double v) {
  const double r = std::nearbyint(v);
  if (!(r > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (!(r < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

bool PicoHeadsetTelemetry::Finite(double v) { return std::isfinite(v); }

void PicoHeadsetTelemetry::Put16(std::span<std::uint8_t> b, int offset, std::int32_t value) {
  b[offset] = static_cast<std::uint8_t>(value & 0xFF);
  b[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

bool PicoHeadsetTelemetry::PutVector(std::span<std::uint8_t> b, int offset, const vorn::Vector3& v, float scale) {
  const float c[3] = {v.x, v.y, v.z};
  for (float x : c)
    if (!Finite(x) || std::fabs(x * scale) > 32767.0f) return false;
  for (int i = 0; i < 3; ++i) Put16(b, offset + 2 * i, RoundHalfEven(c[i] * scale));
  return true;
}

bool PicoHeadsetTelemetry::PutQuaternion(std::span<std::uint8_t> b, int offset, const vorn::Quaternion& q,
                                         int& flags) {
  const float c[4] = {q.x, q.y, q.z, q.w};
  double sum = 0;
  int largest = 0;
  for (int i = 0; i < 4; ++i) {
    if (!Finite(c[i])) return false;
    sum += c[i] * c[i];  // the square in single precision, the sum in double
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  }
  if (sum < 1e-5) return false;
  // Flipping the sign so the left-out component is positive lets the reader rebuild it as
  // a non-negative square root; q and -q are the same rotation.
  const double k = (c[largest] < 0 ? -1.0 : 1.0) / std::sqrt(sum);
  int slot = 0;
  for (int i = 0; i < 4; ++i)
    if (i != largest) Put16(b, offset + 2 * slot++, RoundHalfEven(((k * c[i]) * std::numbers::sqrt2) * kFullScale));
  flags |= largest << 11;
  return true;
}

bool PicoHeadsetTelemetry::PutDirection(std::span<std::uint8_t> b, int offset, const vorn::Vector3& v) {
  if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z)) return false;
  const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  if (squared < 1e-5) return false;
  const vorn::Vector3 n = v / std::sqrt(squared);
  const double azimuth = std::atan2(static_cast<double>(n.x), static_cast<double>(n.z));
  const double elevation = std::asin(std::clamp(static_cast<double>(n.y), -1.0, 1.0));
  Put16(b, offset, RoundHalfEven(azimuth / std::numbers::pi * kFullScale));
  Put16(b, offset + 2, RoundHalfEven(elevation / (std::numbers::pi / 2) * kFullScale));
  return true;
}

bool PicoHeadsetTelemetry::PutPupil(std::span<std::uint8_t> b, int offset, float v) {
  if (!Finite(v) || !(v > 0 && v <= 20)) return false;
  Put16(b, offset, RoundHalfEven(v * 100.0f));
  return true;
}

bool PicoHeadsetTelemetry::PutOpenness(std::span<std::uint8_t> b, int offset, float v) {
  if (!Finite(v) || !(v >= 0 && v <= 1)) return false;
  b[offset] = static_cast<std::uint8_t>(RoundHalfEven(v * 255.0f));
  return true;
}

void PicoHeadsetTelemetry::PutTimeOffset(std::span<std::uint8_t> b, std::int64_t recordUs, std::int64_t firstRecordUs) {
  Put16(b, telemetry_record::kTimeOffset,
        RoundHalfEven(static_cast<double>(recordUs - firstRecordUs) / telemetry_record::kTimeOffsetUnitUs));
}

std::uint8_t PicoHeadsetTelemetry::BreathingPhaseByte(int phase) { return static_cast<std::uint8_t>(phase); }

std::uint8_t PicoHeadsetTelemetry::LuminanceByte(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const float luma = (0.2126f * r + 0.7152f * g) + 0.0722f * b;
  return static_cast<std::uint8_t>(std::clamp(RoundHalfEven(luma), 0, 255));
}

void PicoHeadsetTelemetry::LuminanceGrid(std::span<const std::uint8_t, 4 * LuminanceGridBytes> rgba,
                                         std::span<std::uint8_t, LuminanceGridBytes> grid) {
  for (int i = 0; i < LuminanceGridBytes; ++i)
    grid[i] = LuminanceByte(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
}

}  // namespace vantrel
