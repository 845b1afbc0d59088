#pragma once
// A data directory holding one session whose answers are known, written in the formats a run
// writes (the events file, the relay recording and status lines, a telemetry stream):
//   - the relay: raw messages at 64 Hz, an IBI/HRV message every second whose four intervals
//     come from a beat series at a mean heart rate with a sinusoidal swing at the breathing
//     frequency, peaking a fixed delay after each inhale starts; LF/HF values (of the last
//     120 s) that step from one level in the first third to another in the last, and those of
//     the whole recording half way between the first level and them; a few malformed messages and an
//     error report; one reconnect in the status lines;
//   - telemetry at 60 Hz: the breathing guide's phases (inhale 4 s, exhale for the rest of the
//     period), a scripted gaze (half the time straight ahead through the breathing ball, a
//     quarter at the session video to the right with the head turned, a quarter 45 degrees
//     up at the movie), pupils that follow the picture's brightness.
// Each interval is 60000 / the heart rate at the beat that ends it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/temp_dir.hpp"
#include "desktop/telemetry_file.hpp"
#include "relay/simulator/hrv_analysis.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "telemetry/telemetry_record.hpp"

namespace vantrel::report::testing {

struct FixtureOptions {
  double seconds = 240;
  double heartRate = 60;
  double swingBpm = 5;  // the heart rate's amplitude (half of peak to peak)
  double breathingPeriod = 10;
  double pacerStart = 2;
  double peakDelay = 2.5;  // the heart rate peaks this long after an inhale starts
  double lfHfFirst = 2, lfHfLast = 6;
  std::int64_t startEpochMs = 1'800'000'000'000;
  bool telemetry = true;
  bool eyeData = true;  // false: head poses only, no gaze or pupils (as from a headset without eye tracking)
  std::string movieAddress = "/sdcard/Movies/card.mp4";  // what the telemetry's mainHash is of
  std::string projection = "360";                        // the format the telemetry says was asked for
  // The relay's beats began this long before the session, so the first interval message
  // carries some from before its start.
  double beatsBefore = 0;
  // The relay sent nothing from `outageFrom` to `outageTo` (session seconds).
  double outageFrom = 0, outageTo = 0;
  // A relay over a poor link: every 40th raw message arrives twice, one is sampled 10 ms late,
  // the link stalls for 0.3 s (what was sent meanwhile arrives at once after it), and now and
  // then a value message comes without a sample time.
  bool relayFaults = false;
};

class SessionFixture {
 public:
  explicit SessionFixture(FixtureOptions options = {}) : o_(options) {
    std::filesystem::create_directories(dir_ / "relay");
    std::filesystem::create_directories(dir_ / "telemetry");
    MakeBeats();
    WriteEvents();
    WriteRelay();
    if (o_.telemetry) WriteTelemetry();
  }

  const std::filesystem::path& path() const { return dir_.path(); }
  const FixtureOptions& options() const { return o_; }
  // The beats of the session whose intervals the messages carried.
  std::vector<relay::simulator::Beat> beats() const {
    std::vector<relay::simulator::Beat> inSession;
    for (const auto& b : reported_)
      if (b.atSeconds >= 0) inSession.push_back(b);
    return inSession;
  }
  // Every beat a message carried, also those before the session's start.
  const std::vector<relay::simulator::Beat>& reportedBeats() const { return reported_; }
  int rawMessages() const { return rawMessages_; }
  static constexpr int kBadMessages = 4;  // three malformed, one error report

  double HeartRateAt(double t) const {
    return o_.heartRate +
           o_.swingBpm * std::cos(2 * std::numbers::pi * (t - o_.pacerStart - o_.peakDelay) / o_.breathingPeriod);
  }
  int PhaseAt(double t) const {
    if (t < o_.pacerStart) return 255;
    return std::fmod(t - o_.pacerStart, o_.breathingPeriod) < 4 ? 0 : 2;
  }

 private:
  std::int64_t Epoch(double t) const { return o_.startEpochMs + std::llround(t * 1000); }

  void MakeBeats() {
    // Each interval at the heart rate of the beat that ends it, as a tachogram plots it.
    for (double t = 0.3 - o_.beatsBefore; t < o_.seconds;) {
      double rr = 60000 / HeartRateAt(t);
      for (int i = 0; i < 3; ++i) rr = 60000 / HeartRateAt(t + rr / 1000);
      rr = std::round(rr);
      t += rr / 1000;
      beats_.push_back({t, rr});
    }
  }

  void WriteEvents() {
    std::ofstream out(dir_ / "events.jsonl");
    const auto line = [&](double t, std::string_view event, std::string_view extra = "") {
      out << fmt::format(R"({{"time":"x","epochMs":{},"elapsedMs":{},"event":"{}"{}}})", Epoch(t), std::llround(t * 1000),
                         event, extra)
          << '\n';
    };
    line(0, "hostStarted", R"(,"package":"p","dataDirectory":"d")");
    if (o_.telemetry) line(0, "openPicoTelemetry", R"(,"handle":1,"file":"telemetry/stream-1.vtlm")");
    line(1, "movieFirstFrame");
    line(o_.seconds - 5, "beginTrainingReview", R"(,"report":"r")");
    line(o_.seconds - 1, "completeVrExit");
  }

  void WriteRelay() {
    std::ofstream status(dir_ / "relay/status-1.jsonl");
    const auto statusLine = [&](double t, std::string_view s, int errors, int reconnects) {
      status << fmt::format(
                    R"({{"epochMs":{},"client":"VantrelRelay","endpoint":"ws://127.0.0.1:8080/ws","ConnectionStatus":"{}","ErrorCount":{},"ReconnectAttemptCount":{},"ReceivedUpdateCount":0,"LastError":"{}"}})",
                    Epoch(t), s, errors, reconnects, errors > 4 ? "WebSocketError: gone" : "")
             << '\n';
    };
    statusLine(0, "not_started", 0, 0);
    statusLine(0.05, "connecting", 0, 1);
    statusLine(0.1, "connected", 0, 1);
    statusLine(100, "disconnected", 5, 1);
    statusLine(100.5, "connecting", 5, 2);
    statusLine(101, "connected", 5, 2);
    statusLine(o_.seconds, "connected", 5, 2);

    std::ofstream out(dir_ / "relay/received-1.jsonl");
    const auto message = [&](double sentAt, const std::string& text) {
      if (sentAt >= o_.outageFrom && sentAt < o_.outageTo) return;
      // Arrival by 75 Hz frames, a few milliseconds after sending.
      const bool stalled = o_.relayFaults && sentAt >= 5 && sentAt < 5.3;
      const double arrival = std::ceil(((stalled ? 5.3 : sentAt) + 0.004) * 75) / 75;
      std::string escaped;
      for (char c : text) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
      out << fmt::format(R"({{"sentAtEpochMs":{},"message":"{}"}})", Epoch(arrival), escaped) << '\n';
    };
    std::size_t nextBeat = 0;
    int second = 1;
    for (int i = 0;; ++i) {
      const bool late = o_.relayFaults && i == 300;
      const double rawAt = i / 64.0 + (late ? 0.010 : 0);
      if (rawAt >= o_.seconds) break;
      while (second <= rawAt) {
        IbiMessage(second, nextBeat, message);
        ++second;
      }
      std::string raw = fmt::format(R"({{"srl":"FIX","err":"0","values":[{{"tmr":"{}","bv":"{}","gs":"{}","bpH":"50")",
                                    std::llround(rawAt * 1000), 2048 + i % 100, 300 + i % 7);
      if (i % 64 == 0) raw += R"(,"re":"97.5","pr":"3000")";
      raw += "}]}";
      message(rawAt, raw);
      if (rawAt < o_.outageFrom || rawAt >= o_.outageTo) ++rawMessages_;
      if (o_.relayFaults && i % 40 == 20) {
        message(rawAt, raw);
        if (rawAt < o_.outageFrom || rawAt >= o_.outageTo) ++rawMessages_;
      }
      if (o_.relayFaults && i % 200 == 100) message(rawAt, R"({"values":[{"bv":"n/a","gs":"--","re":"150","pr":"5000","pr2":"3000"}]})");
      if (i == 640 || i == 1280 || i == 1920) message(rawAt, "{\"srl\":\"FIX\",\"values\":[{\"bv\":");
      if (i == 2560) message(rawAt, R"({"srl":"FIX","err":"2","err_msg":"sensor_saturated","values":[]})");
    }
  }

  template <class Send>
  void IbiMessage(int second, std::size_t& nextBeat, Send& send) {
    while (nextBeat < beats_.size() && beats_[nextBeat].atSeconds <= second) ++nextBeat;
    if (nextBeat < 4) return;
    if (reported_.empty()) firstReported_ = nextBeat - 4;
    reported_.assign(beats_.begin() + static_cast<std::ptrdiff_t>(firstReported_),
                     beats_.begin() + static_cast<std::ptrdiff_t>(nextBeat));
    const double third = o_.seconds / 3;
    const double lfHf = second < third ? o_.lfHfFirst : second >= 2 * third ? o_.lfHfLast : (o_.lfHfFirst + o_.lfHfLast) / 2;
    send(second, fmt::format(R"({{"srl":"FIX","err":"0","values":[{{"tmr":"{}","hr":"{}","t1":"{}","t2":"{}","t3":"{}","t4":"{}","l_d_hf_p_e":"{:.2f}","l_d_hf_p_t":"{:.2f}"}}]}})",
                             second * 1000, std::lround(60000 / beats_[nextBeat - 1].rrMs), beats_[nextBeat - 1].rrMs,
                             beats_[nextBeat - 2].rrMs, beats_[nextBeat - 3].rrMs, beats_[nextBeat - 4].rrMs, lfHf,
                             (o_.lfHfFirst + lfHf) / 2));
  }

  void WriteTelemetry() {
    desktop::TelemetryFileWriter writer(dir_ / "telemetry/stream-1.vtlm");
    std::vector<std::uint8_t> records, aoi;
    const int total = static_cast<int>(o_.seconds * 60);
    for (int first = 0; first < total; first += 60) {
      const int count = std::min(60, total - first);
      records.assign(static_cast<std::size_t>(count) * 56, 0);
      aoi.assign(static_cast<std::size_t>(count) * 2, 0);
      const std::int64_t firstUs = static_cast<std::int64_t>(first) * 1'000'000 / 60;
      const bool bright = std::fmod(first / 60.0, 20) >= 10;
      for (int i = 0; i < count; ++i) {
        const double t = (first + i) / 60.0;
        TelemetrySample s;
        s.timeUs = static_cast<std::int64_t>(first + i) * 1'000'000 / 60;
        s.firstRecordUs = firstUs;
        const double inCycle = std::fmod(t, 20);
        TelemetryPose pose;
        int targets = 0x01;
        // In the middle of the heat map's 5 degree cells: 2.5 degrees right, 2.5 down.
        double azimuth = 2.5, elevation = -2.5;
        if (inCycle < 10) {
          targets |= 0x04;
        } else if (inCycle < 15) {
          pose.rotation = vorn::math::Euler(0, 90, 0);  // the head turned right, the eyes ahead
          targets |= 0x02;
        } else {
          elevation = 42.5;
        }
        const double az = azimuth * std::numbers::pi / 180, el = elevation * std::numbers::pi / 180;
        const vorn::Vector3 gaze(static_cast<float>(std::cos(el) * std::sin(az)), static_cast<float>(std::sin(el)),
                                 static_cast<float>(std::cos(el) * std::cos(az)));
        s.head = pose;
        if (o_.eyeData) {
          s.combinedGazeDirection = gaze;
          s.combinedGazePoint = vorn::Vector3{0, 0, 0.02f};
          const float pupil = bright ? 2.0f : 5.0f;
          s.left.pupil = pupil;
          s.right.pupil = pupil;
        }
        EncodeTelemetryRecord(s, std::span(records).subspan(static_cast<std::size_t>(i) * 56).first<56>());
        aoi[2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(targets);
        aoi[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(PhaseAt(t));
      }
      PicoHeadsetTelemetry::Context context;
      context.projection = o_.projection;
      context.mainHash = TelemetryHash(o_.movieAddress);
      context.skippedTicks = first == 600 ? 2 : 0;
      context.aoiAndBreathing = Base64Encode(aoi);
      context.luminanceValid = true;
      context.luma8x8 = Base64Encode(std::vector<std::uint8_t>(64, bright ? 200 : 50));
      context.lumaCapturedUs = firstUs;
      writer.Append(records, firstUs, count, context.ToJson());
    }
  }

  FixtureOptions o_;
  TempDir dir_;
  std::vector<relay::simulator::Beat> beats_;
  std::vector<relay::simulator::Beat> reported_;
  std::size_t firstReported_ = 0;
  int rawMessages_ = 0;
};

}  // namespace vantrel::report::testing
