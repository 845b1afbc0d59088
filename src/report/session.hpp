#pragma once
// One session read back from a data directory, everything on one clock: seconds since the
// session started (the host's "hostStarted" event, or the run's first relay status line
// without a host). A data directory can hold several runs; a session is one of them.
//   - the host's events of the session (events.jsonl);
//   - what its relay clients received (relay/received-N.jsonl), run through the relay
//     client's own message processing, so every value is what the headset showed; and the
//     clients' status lines (relay/status-N.jsonl);
//   - its telemetry streams (telemetry/stream-N.vtlm, as the events name them);
//   - its main movie, as far as the data directory tells it (session_movie.hpp).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "report/session_movie.hpp"

namespace vantrel::report {

struct HostEvent {
  double t = 0;  // session seconds
  std::int64_t epochMs = 0;
  std::string name;
  boost::json::object fields;  // the line as written
};

struct TimedValue {
  double t = 0;
  double value = 0;
};

// One relay message's value record as it was applied.
struct RawRelaySample {
  double t = 0;                 // session seconds (see `senderTimed`)
  std::optional<double> pulse;  // bv, ADC counts
  std::optional<double> skinMicroSiemens;  // gs, sent in 0.01 uS
  std::optional<double> focus;  // bpH, 0..100
};

// The last beat-to-beat intervals an IBI/HRV message carried, newest first (t1..t4).
struct IntervalMessage {
  double t = 0;
  std::vector<int> newestFirstMs;
};

struct RelayStatusLine {
  double t = 0;
  std::string client;
  std::string endpoint;
  std::string connectionStatus;
  int errorCount = 0;
  int reconnectAttemptCount = 0;
  std::string lastError;
};

struct RelayRecord {
  std::vector<std::filesystem::path> files;
  std::int64_t messages = 0;
  // Messages the client counted as errors (malformed, invalid, error reports).
  std::int64_t errorMessages = 0;
  // Raw samples and intervals are timed by the relay's own sample time (tmr) carried onto the
  // session clock when it runs with the arrival times; otherwise by arrival.
  bool senderTimed = false;
  std::vector<RawRelaySample> raw;
  std::vector<TimedValue> heartRate;   // hr, bpm
  std::vector<TimedValue> lfHfEpoch;   // l_d_hf_p_e
  std::vector<TimedValue> lfHfTotal;   // l_d_hf_p_t
  std::vector<TimedValue> oxygen;      // SpO2 %, from re by the oxygen rule
  std::vector<TimedValue> perfusion;   // PI %, from pr / pr2 by the perfusion rule
  std::vector<IntervalMessage> intervals;
  std::vector<RelayStatusLine> status;
  // Highest counts any client reported in its status lines.
  int reconnects = 0;
  int clientErrors = 0;
};

// One telemetry record with what the report needs; absent when not recorded.
struct GazeRecord {
  double t = 0;
  std::optional<std::array<double, 4>> headRotation;  // x, y, z, w
  std::optional<std::array<double, 3>> combinedGaze;  // unit vector, head-local
  std::optional<double> pupilMm;                      // mean of the eyes recorded
  int aoi = 0;                                        // area-of-interest byte
  int breathingPhase = 255;                           // 0..3, 255 none
};

struct TelemetryPacketSummary {
  double t = 0;  // first record (or, without records, when it was sent)
  std::string kind;
  int skippedTicks = 0;
  std::optional<std::array<std::uint8_t, 64>> luma;  // the grid it carried, when valid
  double lumaTime = 0;                               // when that grid was requested
  std::string projection;
};

struct TelemetryRecord {
  std::vector<std::filesystem::path> files;
  std::vector<GazeRecord> records;
  std::vector<TelemetryPacketSummary> packets;
  std::int64_t skippedTicks = 0;
  std::string projection;  // the movie format asked for ("" without telemetry)
  std::string mainHash;    // identity of the main movie (hash of its address)
  std::int64_t fileProblems = 0;
};

struct Session {
  std::filesystem::path dataDirectory;
  int number = 1;  // which session of the directory, from 1
  int sessionsInDirectory = 1;
  std::int64_t startEpochMs = 0;
  double durationSeconds = 0;
  std::string package;  // the host's package name (from its start event)
  std::vector<HostEvent> events;
  RelayRecord relay;
  TelemetryRecord telemetry;
  SessionMovie movie;
  std::vector<std::string> problems;  // what could not be read, for the report's notes
};

class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `number`: which session (1 = the first of the directory); absent: the last one. Throws
// SessionError when the directory holds no session or the number is out of range.
Session LoadSession(const std::filesystem::path& dataDirectory, std::optional<int> number = std::nullopt);

}  // namespace vantrel::report
