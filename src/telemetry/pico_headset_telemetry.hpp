#pragma once
// The headset telemetry recorder. During a movie session it samples head pose, gaze, pupils
// and eye openness on a 60 Hz grid after all other updates of a frame, and hands them to the
// host in packets (60 records, or less than a second's worth) with a JSON context and the
// movie picture's 8 x 8 luminance grid, measured on the GPU and read back asynchronously. The
// movie training adds it to its node, calls Initialize at once and Finish when the session
// ends. docs/telemetry.md describes what the host receives.
//
// The encoders are stateless, each writing into a record buffer at a byte offset. Values an
// encoder refuses (non-finite, out of range) leave the bytes untouched and return false, so
// the caller keeps the field's flag clear.
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/host_activity.hpp"
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "xr/headset.hpp"

namespace vorn {
class Node;
class ReadbackResult;
class RenderTexture;
}  // namespace vorn

namespace vantrel {

class TelemetrySource;

class PicoHeadsetTelemetry final : public vorn::Component {
 public:
  static constexpr int RecordBytes = 56;
  static constexpr int MaxPacketRecords = 60;
  static constexpr int LuminanceGridBytes = 64;  // 8 x 8
  static constexpr int LuminanceGridSide = 8;

  struct Context;  // telemetry_context.hpp

  PicoHeadsetTelemetry();
  ~PicoHeadsetTelemetry() override;

  // `viewer` is the head whose pose is recorded and whose frame the gaze is relative to;
  // `movie` the movie training, read until Finish (and never once it is destroyed). Opens the
  // host's stream; without a host the recorder stays idle.
  template <class Movie>
    requires std::derived_from<Movie, vorn::Object> && std::derived_from<Movie, TelemetrySource>
  void Initialize(vorn::Node* viewer, Movie* movie) {
    Begin(viewer, movie, movie);
  }
  void Initialize(vorn::Node* viewer) { Begin(viewer, nullptr, nullptr); }
  // Sends the last packet ("end") and ends recording; later calls do nothing.
  void Finish();
  // Microseconds on the recorder's own monotonic clock, started by Initialize.
  std::int64_t Us() const;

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

 protected:
  void LateUpdate() override;
  void OnApplicationPause(bool pause) override;
  void OnDestroy() override;

 private:
  void Begin(vorn::Node* viewer, TelemetrySource* source, const vorn::Object* sourceObject);
  TelemetrySource* Movie() const;
  void Sample();
  void Record(std::int64_t now, const xr::Headset* headset);
  void Flush(std::string_view kind);
  void CaptureLuminance();
  void LuminanceArrived(const vorn::ReadbackResult& result);
  void SwitchOff(const std::exception& failure);

  vorn::Handle<vorn::Node> head;
  TelemetrySource* movie = nullptr;
  vorn::Handle<const vorn::Object> movieAlive;  // reads absent once the movie training is gone
  double clockStart = 0;                        // engine clock seconds at Initialize
  std::array<std::uint8_t, MaxPacketRecords * RecordBytes> records{};
  std::array<std::uint8_t, 2 * MaxPacketRecords> aoi{};
  xr::EyeTrackingData eyes;
  std::int64_t stream = 0;
  std::int64_t t0 = 0;
  std::int32_t count = 0;
  std::int32_t skipped = 0;
  std::int32_t eyeFrames = 0;
  std::int32_t pupilFrames = 0;
  std::int32_t trackingState = 0;
  std::int32_t quality = 0;
  std::int32_t proximity = -1;
  bool eyeReadSucceeded = false;
  double nextTick = 0;
  double nextStatus = 0;
  bool finished = false;
  bool paused = false;
  bool switchedOff = false;  // a sampling failure stopped the per-frame work for good
  bool eyeSupported = false;
  vorn::Handle<vorn::RenderTexture> lumaTexture;
  bool lumaPending = false;
  bool lumaValid = false;
  std::int64_t lumaTime = 0;
  std::int64_t lumaRequested = 0;  // request time of the pending read-back
  std::string lumaGrid;
  // Kept from packet to packet, so that sending one reuses the texts of the last.
  std::unique_ptr<Context> packetContext;
  std::string packetJson;
  host::ActivityRef activity;
};

}  // namespace vantrel
