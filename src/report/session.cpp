/*
 * Rebuilds one recorded session from its data directory on a single time axis, in seconds from the
 * session's start. LoadSession() finds the session's stretch of the event log, picks the relay
 * runs that began within it and follows the log's telemetry events to their files. RelayReader
 * replays the recorded messages through the real relay client to recover their values and then
 * settles on a clock for them. Faulty lines and unreadable telemetry files are noted in the
 * session's problems and passed over, while a directory without a session or a wrong session
 * number throws. Events and relay runs have to come before telemetry, because the telemetry files
 * are named by events.
 */
#include "report/session.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "desktop/telemetry_file.hpp"
#include "relay/simulator/replay_file.hpp"
#include "relay/web_socket_client.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_record.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::report {
namespace {

namespace json = boost::json;

// Returns the lines that hold a JSON object, in file order. A file that cannot be opened gives an
// empty list and no problem entry, so a missing event log reads like an empty one.
std::vector<json::object> JsonLines(const std::filesystem::path& file, std::vector<std::string>& problems) {
  std::vector<json::object> lines;
  std::ifstream in(file, std::ios::binary);
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    // Counted before blank lines are skipped, so the number in a problem matches the line in the
    // file.
    ++number;
    if (text.empty()) continue;
    json::error_code ec;
    json::value value = json::parse(text, ec);
    if (ec || !value.is_object()) {
      problems.push_back(fmt::format("{}: line {} is not a JSON object", file.filename().string(), number));
      continue;
    }
    lines.push_back(std::move(value.as_object()));
  }
  return lines;
}

// A double loses its fraction, so 12.9 gives 12. A missing key or a value that is no number gives
// the fallback.
std::int64_t Int(const json::object& o, std::string_view key, std::int64_t fallback = 0) {
  const json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->as_uint64());
  if (v->is_double()) return static_cast<std::int64_t>(v->as_double());
  return fallback;
}
// A missing key, a value of another type and an empty string look the same to callers.
std::string Text(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// N of NAME-N.EXT, or -1.
int FileNumber(const std::filesystem::path& file, std::string_view prefix) {
  const std::string stem = file.stem().string();
  if (!stem.starts_with(prefix)) return -1;
  int n = -1;
  const auto [end, ec] = std::from_chars(stem.data() + prefix.size(), stem.data() + stem.size(), n);
  // The digits must run to the end of the stem: "status-12" gives 12, "status-12b" and "status-"
  // give -1.
  return ec == std::errc() && end == stem.data() + stem.size() ? n : -1;
}

// One numbered pair of files from a relay client. firstEpochMs, from the first status line,
// decides which session the run belongs to.
struct RelayRun {
  std::filesystem::path statusFile;
  std::filesystem::path messagesFile;
  std::vector<json::object> status;
  std::int64_t firstEpochMs = 0;
};

std::vector<RelayRun> RelayRuns(const std::filesystem::path& folder, std::vector<std::string>& problems) {
  // Directory order is unspecified; the map sorts by number, so run 2 comes before run 10, which
  // sorting by name would not do.
  std::map<int, RelayRun> runs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const int n = FileNumber(entry.path(), "status-");
    if (n < 0 || entry.path().extension() != ".jsonl") continue;
    RelayRun run;
    run.statusFile = entry.path();
    // Only named here, not checked: a run may have status lines and no messages file.
    run.messagesFile = folder / fmt::format("received-{}.jsonl", n);
    run.status = JsonLines(entry.path(), problems);
    // Without a readable status line there is no start time to place the run by, so it is left
    // out.
    if (run.status.empty()) continue;
    run.firstEpochMs = Int(run.status.front(), "epochMs");
    runs.emplace(n, std::move(run));
  }
  std::vector<RelayRun> ordered;
  for (auto& [n, run] : runs) ordered.push_back(std::move(run));
  return ordered;
}

// Feeds the recorded messages through the relay client, as the headset processed them, and
// keeps every value each message set.
class RelayReader {
 public:
  RelayReader() : client_(engine_.NewScene("report").CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>()) {
    // A distinct stamp per message tells which signals the message set.
    client_.SetEpochClock([this] { return stamp_; });
  }

  void Read(const std::vector<relay::simulator::RecordedMessage>& messages, std::int64_t startEpochMs, RelayRecord& out) {
    struct Timed {
      std::int64_t arrivalMs;
      std::optional<std::int64_t> senderMs;
    };
    // Times are kept per message and pending values point to them by index, because the clock can
    // be chosen only after the last message has been seen.
    std::vector<Timed> times;
    struct Pending {
      std::size_t time = 0;
      enum Kind { Raw, Heart, LfHfEpoch, LfHfTotal, Oxygen, Perfusion, Intervals } kind = Raw;
      RawRelaySample raw;
      double value = 0;
      std::vector<int> intervals;
    };
    std::vector<Pending> pending;
    for (const auto& message : messages) {
      // A counter rather than a time. The client stamps what it receives with it through the clock
      // set in the constructor.
      ++stamp_;
      const std::int32_t errorsBefore = client_.ErrorCount();
      client_.ProcessMessage(message.message);
      ++out.messages;
      // A raised error count means the client did not accept this message. It is counted as an
      // error and adds neither a time nor values.
      if (client_.ErrorCount() != errorsBefore) {
        ++out.errorMessages;
        continue;
      }
      client_.CopyLatestSnapshot(snapshot_);
      if (snapshot_.receivedAtEpochMs != stamp_) continue;  // a heartbeat, no values
      // The recording's sentAtEpochMs is the arrival time on the receiving side; the sender's own
      // time, if there is one, comes from the envelope below.
      Timed timed{message.sentAtEpochMs, std::nullopt};
      std::vector<int> intervals;
      try {
        const auto envelope = VantrelVornWebSocketClient::ParseEnvelope(message.message);
        if (envelope && envelope->values)
          for (const auto& value : *envelope->values) {
            if (!value) continue;
            // With several values in one message, the last one that has a usable tmr sets the
            // message's time.
            if (const auto tmr = VantrelVornWebSocketClient::ParseLong(value->tmr, -1); tmr >= 0) timed.senderMs = tmr;
            if (!VantrelVornWebSocketClient::HasAny({value->t1})) continue;
            intervals.clear();
            for (const std::string* t : {&value->t1, &value->t2, &value->t3, &value->t4}) {
              const int ms = VantrelVornWebSocketClient::ParseInt(*t, -1);
              // The first entry that is missing or not positive ends the list: 812, 798, 0, 805
              // gives 812 and 798.
              if (ms <= 0) break;
              intervals.push_back(ms);
            }
          }
      } catch (const std::exception&) {
        // The client read it; a second reading cannot fail differently. Nothing to add.
      }
      const std::size_t at = times.size();
      times.push_back(timed);
      const auto& s = snapshot_;
      // The snapshot still holds values from earlier messages. Only those stamped with the current
      // count are new, and without this test old values would be repeated at every message.
      const auto set = [&](std::int64_t stamp) { return stamp == stamp_; };
      RawRelaySample raw;
      if (set(s.rawBvpReceivedAtEpochMs)) raw.pulse = s.rawBvp;
      if (set(s.rawGsrReceivedAtEpochMs)) raw.skinMicroSiemens = s.rawGsr / 100.0;
      if (set(s.bphegReceivedAtEpochMs)) raw.focus = s.bpheg;
      // Returns a reference wrapper so that the caller fills the stored entry and not a copy. Use
      // it at once, since the next add may move the vector's contents.
      const auto add = [&](Pending::Kind kind, double value) {
        Pending& p = pending.emplace_back();
        p.time = at;
        p.kind = kind;
        p.value = value;
        return std::ref(p);
      };
      // One entry holds whichever of the three raw signals came together; the others stay empty.
      if (raw.pulse || raw.skinMicroSiemens || raw.focus) add(Pending::Raw, 0).get().raw = raw;
      if (set(s.heartRateReceivedAtEpochMs)) add(Pending::Heart, s.heartRate);
      if (set(s.lfHfEpochReceivedAtEpochMs)) add(Pending::LfHfEpoch, s.lfDivHfEpoch);
      if (set(s.lfHfTotalReceivedAtEpochMs)) add(Pending::LfHfTotal, s.lfDivHfTotal);
      // 0 marks a reading the sensor could not make (out of range, both members set, ...).
      if (set(s.aiHrvOxygenReceivedAtEpochMs) && s.aiHrvOxygenPercent > 0) add(Pending::Oxygen, s.aiHrvOxygenPercent);
      if (set(s.aiHrvPiReceivedAtEpochMs) && s.aiHrvPiPercent > 0) add(Pending::Perfusion, s.aiHrvPiPercent);
      if (!intervals.empty()) add(Pending::Intervals, 0).get().intervals = intervals;
    }

    // The sender's clock serves when it runs with the arrivals: then its steady steps time the
    // samples better than arrival does (messages arrive by frame, in bursts). A few value
    // messages without a sample time (a faulty sender's) do not take that from the others.
    std::int64_t offset = std::numeric_limits<std::int64_t>::max();
    // The quickest message sets the offset and spread is the worst lag behind it. Sender times
    // 1000, 2000, 3000 arriving at 51020, 52005, 53040 differ by 50020, 50005, 50040: offset
    // 50005, spread 35. The third sample is then placed at 53005 instead of 53040.
    std::int64_t spread = 0;
    std::int64_t withSender = 0;
    bool monotonic = true;
    std::optional<std::int64_t> previous;
    for (const Timed& t : times) {
      if (!t.senderMs) continue;
      ++withSender;
      // Equal sender times are allowed; a single step back rules out the sender's clock for the
      // whole run.
      if (previous && *t.senderMs < *previous) monotonic = false;
      previous = t.senderMs;
      offset = std::min(offset, t.arrivalMs - *t.senderMs);
    }
    for (const Timed& t : times)
      if (t.senderMs) spread = std::max(spread, t.arrivalMs - *t.senderMs - offset);
    // All four conditions must hold, or arrival times serve for every message. Of 100 value
    // messages, 95 with a sender time are enough and 94 are not; fewer than 10 never are.
    out.senderTimed = withSender >= 10 &&
                      static_cast<double>(withSender) >= kSenderTimedShare * static_cast<double>(times.size()) &&
                      monotonic && spread <= kMaxSenderSpreadMs;
    if (out.senderTimed) {
      // One without takes the time of the message before it (the first ones, of the first
      // with): on one clock with the rest, and in the order they came.
      std::optional<std::int64_t> last;
      for (const Timed& t : times)
        if (t.senderMs) {
          last = t.senderMs;
          break;
        }
      // Sender times of none, 100, none, 200 become 100, 100, 100, 200. Each message then has one,
      // which the dereference in seconds() relies on.
      for (Timed& t : times) {
        if (!t.senderMs) t.senderMs = last;
        last = t.senderMs;
      }
    }
    const auto seconds = [&](std::size_t index) {
      const Timed& t = times[index];
      const std::int64_t ms = out.senderTimed ? *t.senderMs + offset : t.arrivalMs;
      return static_cast<double>(ms - startEpochMs) / 1000;
    };
    // Pending values are in message order, so each series is appended in the order its messages
    // were recorded. The output is added to, not replaced, so several runs can fill one record.
    for (Pending& p : pending) {
      const double t = seconds(p.time);
      switch (p.kind) {
        case Pending::Raw:
          p.raw.t = t;
          out.raw.push_back(p.raw);
          break;
        case Pending::Heart: out.heartRate.push_back({t, p.value}); break;
        case Pending::LfHfEpoch: out.lfHfEpoch.push_back({t, p.value}); break;
        case Pending::LfHfTotal: out.lfHfTotal.push_back({t, p.value}); break;
        case Pending::Oxygen: out.oxygen.push_back({t, p.value}); break;
        case Pending::Perfusion: out.perfusion.push_back({t, p.value}); break;
        case Pending::Intervals: out.intervals.push_back({t, std::move(p.intervals)}); break;
      }
    }
  }

 private:
  // Sender and receiver clocks may drift apart by this much over a session before arrival
  // times are taken instead (100 ppm over an hour is 360 ms).
  static constexpr std::int64_t kMaxSenderSpreadMs = 2000;
  // The share of value messages that must carry the sender's sample time for it to serve.
  static constexpr double kSenderTimedShare = 0.95;

  // Must stay declared before client_, which refers to a component inside this engine and is
  // initialised from it.
  vorn::Engine engine_;
  VantrelVornWebSocketClient& client_;
  VantrelVornWebSocketSnapshot snapshot_;
  std::int64_t stamp_ = 0;
};

// Adds one telemetry file to the record. Times in the file are microseconds on its own clock, and
// originSeconds says where their zero lies in the session. A file that cannot be read leaves a
// problem entry and nothing else.
void ReadTelemetryStream(const std::filesystem::path& file, double originSeconds, TelemetryRecord& out,
                         std::vector<std::string>& problems) {
  namespace layout = telemetry_record;
  desktop::TelemetryFileContents contents;
  try {
    contents = desktop::ReadTelemetryFile(file);
  } catch (const desktop::TelemetryFileError& e) {
    problems.push_back(e.what());
    return;
  }
  out.files.push_back(file);
  out.fileProblems += static_cast<std::int64_t>(contents.problems.size());
  for (const auto& problem : contents.problems)
    problems.push_back(fmt::format("{} at byte {}: {}", file.filename().string(), problem.fileOffset, problem.message));
  // With an origin of 12.5 s, a record at 250000 us lands at 12.75 s.
  const auto seconds = [&](std::int64_t us) { return originSeconds + static_cast<double>(us) / 1e6; };
  for (const desktop::TelemetryPacket& packet : contents.packets) {
    json::error_code ec;
    const json::value parsed = json::parse(packet.contextJson, ec);
    static const json::object kEmpty;
    // A context that does not parse counts as empty: the packet loses its extra fields but its
    // records are still read. The static object gives the reference something that outlives this
    // statement.
    const json::object& context = !ec && parsed.is_object() ? parsed.as_object() : kEmpty;
    TelemetryPacketSummary summary;
    summary.t = seconds(packet.firstRecordUs);
    summary.kind = Text(context, "kind");
    summary.skippedTicks = static_cast<int>(Int(context, "skippedTicks"));
    summary.projection = Text(context, "projection");
    // The last packet that names a projection decides it for the session, and the same goes for
    // the hash below.
    if (!summary.projection.empty()) out.projection = summary.projection;
    if (const std::string hash = Text(context, "mainHash"); !hash.empty()) out.mainHash = hash;
    const json::value* valid = context.if_contains("luminanceValid");
    if (valid && valid->is_bool() && valid->as_bool()) {
      const auto grid = Base64Decode(Text(context, "luma8x8"));
      // The grid is taken only when it decodes to exactly 8 x 8 = 64 bytes; otherwise the packet
      // has no luma and no luma time.
      if (grid && grid->size() == 64) {
        summary.luma.emplace();
        std::copy(grid->begin(), grid->end(), summary.luma->begin());
        summary.lumaTime = seconds(Int(context, "lumaCapturedUs"));
      }
    }
    out.skippedTicks += summary.skippedTicks;
    out.packets.push_back(summary);

    const auto aoi = Base64Decode(Text(context, "aoiAndBreathing"));
    // The stated count is held to what the bytes can supply: a packet that claims 10 records but
    // carries 8 whole ones gives 8, and a negative count gives none.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(packet.recordCount, 0)),
                                                    packet.records.size() / PicoHeadsetTelemetry::RecordBytes);
    for (std::size_t i = 0; i < count; ++i) {
      const ConstTelemetryRecordBytes bytes(packet.records.data() + i * PicoHeadsetTelemetry::RecordBytes,
                                            PicoHeadsetTelemetry::RecordBytes);
      const DecodedTelemetryRecord r = DecodeTelemetryRecord(bytes, packet.firstRecordUs);
      GazeRecord g;
      g.t = seconds(r.timeUs);
      if (r.headRotation) g.headRotation = std::array{r.headRotation->x, r.headRotation->y, r.headRotation->z, r.headRotation->w};
      if (r.combinedGazeDirection) {
        const auto& u = r.combinedGazeDirection->unit;
        g.combinedGaze = std::array{u.x, u.y, u.z};
      }
      if (r.left.pupilMm && r.right.pupilMm)
        g.pupilMm = (*r.left.pupilMm + *r.right.pupilMm) / 2;
      else if (r.left.pupilMm)
        g.pupilMm = r.left.pupilMm;
      else if (r.right.pupilMm)
        g.pupilMm = r.right.pupilMm;
      // Two bytes per record, area first and breathing phase second: record 3 uses bytes 6 and 7
      // and needs at least 8 bytes. Records past the end of a short array keep the defaults.
      if (aoi && aoi->size() >= 2 * (i + 1)) {
        g.aoi = (*aoi)[2 * i];
        g.breathingPhase = (*aoi)[2 * i + 1];
      }
      // Phases above 3 all become the one "none" value, so readers of the record have just 0 to 3
      // and that one to handle.
      if (g.breathingPhase > 3) g.breathingPhase = layout::kBreathingPhaseNone;
      out.records.push_back(g);
    }
  }
}

}  // namespace

// Sessions are numbered from 1 in the order of the log; without a number the last one is loaded.
Session LoadSession(const std::filesystem::path& dataDirectory, std::optional<int> number) {
  if (!std::filesystem::is_directory(dataDirectory))
    throw SessionError(fmt::format("{} is not a directory", dataDirectory.string()));
  Session session;
  session.dataDirectory = dataDirectory;
  auto& problems = session.problems;

  const auto lines = JsonLines(dataDirectory / "events.jsonl", problems);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Text(lines[i], "event") == "hostStarted") starts.push_back(i);
  std::vector<RelayRun> relayRuns = RelayRuns(dataDirectory / "relay", problems);

  // The session's span on the wall clock: [start, next start).
  std::int64_t begin = 0;
  // Stays at the maximum for the last session, which therefore has no upper limit.
  std::int64_t next = std::numeric_limits<std::int64_t>::max();
  std::vector<json::object> events;
  // Without any hostStarted event, each relay run counts as a session of its own.
  const int sessions = static_cast<int>(starts.empty() ? relayRuns.size() : starts.size());
  if (sessions == 0) throw SessionError(fmt::format("{} holds no session (no events file, no relay recording)", dataDirectory.string()));
  const int chosen = number.value_or(sessions);
  if (chosen < 1 || chosen > sessions)
    throw SessionError(fmt::format("{} holds {} session{}; there is no session {}", dataDirectory.string(), sessions,
                                   sessions == 1 ? "" : "s", chosen));
  session.number = chosen;
  session.sessionsInDirectory = sessions;
  if (!starts.empty()) {
    const std::size_t first = starts[static_cast<std::size_t>(chosen - 1)];
    const std::size_t last = chosen < sessions ? starts[static_cast<std::size_t>(chosen)] : lines.size();
    begin = Int(lines[first], "epochMs");
    if (chosen < sessions) next = Int(lines[last], "epochMs");
    events.assign(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last));
    // A run belongs to the session in which it began, even if it goes on past the next start. One
    // that begins exactly at the next start belongs to that next session.
    std::erase_if(relayRuns, [&](const RelayRun& run) { return run.firstEpochMs < begin || run.firstEpochMs >= next; });
  } else {
    relayRuns = {std::move(relayRuns[static_cast<std::size_t>(chosen - 1)])};
    begin = relayRuns.front().firstEpochMs;
  }
  session.startEpochMs = begin;
  const auto seconds = [&](std::int64_t epochMs) { return static_cast<double>(epochMs - begin) / 1000; };
  // Grows to the latest time found in events, status lines, messages and telemetry, and becomes
  // the session's duration.
  double end = 0;

  for (auto& line : events) {
    HostEvent event;
    event.epochMs = Int(line, "epochMs");
    event.t = seconds(event.epochMs);
    event.name = Text(line, "event");
    if (event.name == "hostStarted") session.package = Text(line, "package");
    // Moves the whole line away, so the fields read above must be taken first.
    event.fields = std::move(line);
    end = std::max(end, event.t);
    session.events.push_back(std::move(event));
  }

  // One reader serves all runs: its count keeps rising, so values left in the client by an earlier
  // run cannot pass for new ones.
  RelayReader reader;
  for (const RelayRun& run : relayRuns) {
    for (const auto& line : run.status) {
      RelayStatusLine status;
      status.t = seconds(Int(line, "epochMs"));
      status.client = Text(line, "client");
      status.endpoint = Text(line, "endpoint");
      status.connectionStatus = Text(line, "ConnectionStatus");
      status.errorCount = static_cast<int>(Int(line, "ErrorCount"));
      status.reconnectAttemptCount = static_cast<int>(Int(line, "ReconnectAttemptCount"));
      status.lastError = Text(line, "LastError");
      session.relay.clientErrors = std::max(session.relay.clientErrors, status.errorCount);
      session.relay.reconnects = std::max(session.relay.reconnects, status.reconnectAttemptCount);
      end = std::max(end, status.t);
      session.relay.status.push_back(std::move(status));
    }
    // The run's status lines are already in the session at this point and stay there when it has
    // no messages.
    if (!std::filesystem::exists(run.messagesFile)) continue;
    std::vector<std::string> recordingProblems;
    const auto messages = relay::simulator::ReadRecording(run.messagesFile, recordingProblems);
    for (const auto& p : recordingProblems) problems.push_back(run.messagesFile.filename().string() + ": " + p);
    session.relay.files.push_back(run.messagesFile);
    reader.Read(messages, begin, session.relay);
    if (!messages.empty()) end = std::max(end, seconds(messages.back().sentAtEpochMs));
  }
  // The first connection attempt is not a reconnect.
  session.relay.reconnects = std::max(0, session.relay.reconnects - 1);
  // Runs are read one after another but may overlap in time; sorting merges their status lines
  // into one timeline.
  std::sort(session.relay.status.begin(), session.relay.status.end(),
            [](const auto& a, const auto& b) { return a.t < b.t; });

  for (const HostEvent& event : session.events) {
    if (event.name != "openPicoTelemetry") continue;
    const std::string file = Text(event.fields, "file");
    if (file.empty() || file.find("..") != std::string::npos) continue;
    // The time of the event that opened the file serves as the origin for the file's own clock.
    ReadTelemetryStream(dataDirectory / file, event.t, session.telemetry, problems);
  }
  if (!session.telemetry.records.empty()) end = std::max(end, session.telemetry.records.back().t);
  session.durationSeconds = end;
  // Has to follow the telemetry, since the hash and projection used to find the movie come from
  // its packets.
  if (!session.telemetry.files.empty())
    session.movie = FindSessionMovie(dataDirectory, session.package, session.telemetry.mainHash, session.telemetry.projection);
  return session;
}

}  // namespace vantrel::report
