#pragma once
// The relay client component: keeps a WebSocket connection to the local signal relay, turns
// every received text message into updates of one live snapshot and a bounded queue of raw
// samples, and reports connection health through status texts and counters.
//
// Threads and locks:
//   - The main thread runs the lifecycle, the per-frame hand-off (so all message processing)
//     and every property read.
//   - One network thread (a Boost.Asio io_context) runs the connection and receive loops; it
//     only ever touches the hand-off queue and the locked state below, through a link that
//     shutdown cuts, so shutdown never waits for it (a host-name lookup cannot be interrupted)
//     and it may end after the component has gone.
//   - `_stateLock` guards the status, counters, live snapshot and raw-sample queue;
//     `_mainThreadActionsLock` guards the hand-off queue. The hand-off holds the queue lock
//     and takes the state lock inside, once per message; the network side never holds both.
//     The link's own lock is taken first by the network side, never by the hand-off.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "relay/envelope_reader.hpp"
#include "relay/epoch_clock.hpp"
#include "relay/records.hpp"
#include "vorn/core/component.hpp"

namespace vantrel {

class VantrelVornWebSocketClient final : public vorn::Component {
 public:
  // Scene settings, read afresh at every connection attempt (taken over once per frame).
  std::string Host = "127.0.0.1";
  std::int32_t Port = 8080;
  std::string Path = "/ws";
  float ReconnectDelaySeconds = 1;  // kept within 0.2 s and an hour (see ReconnectDelay)
  // A message growing past this fails the connection like any receive failure, so an endless
  // or huge message cannot exhaust memory. Values of 0 or less mean the default.
  std::int64_t MaxMessageBytes = kDefaultMaxMessageBytes;

  static constexpr std::int64_t kDefaultMaxMessageBytes = 16 * 1024 * 1024;
  static constexpr std::size_t kMaxRawSamples = 600;
  static constexpr std::size_t kReceiveBufferBytes = 4096;
  static constexpr std::uint16_t kCloseReplyCode = 1000;
  static constexpr std::string_view kCloseReplyReason = "client closing";
  static constexpr double kMinimumReconnectDelaySeconds = 0.2;
  static constexpr double kMaximumReconnectDelaySeconds = 3600;

  // Steady time for the wait between attempts.
  using WaitClock = std::function<std::chrono::steady_clock::time_point()>;

  VantrelVornWebSocketClient();
  ~VantrelVornWebSocketClient() override;

  // --- Message format operations (stateless; they never lock) ---
  // Reads one relay message; nothing for a blank payload or a JSON null. Throws
  // relay::JsonFormatError on malformed JSON.
  static std::optional<VantrelVornWebSocketEnvelope> ParseEnvelope(std::string_view payload);
  // Applies one value record (null: nothing) to `snapshot` in place; the raw sample it yields.
  static std::optional<VantrelVornRawSample> ApplyValueCore(VantrelVornWebSocketSnapshot& snapshot,
                                                            const VantrelVornWebSocketValue* value,
                                                            std::int64_t nowMs, bool captureGraphHistory);
  static std::optional<VantrelVornRawSample> ApplyValue(VantrelVornWebSocketSnapshot& snapshot,
                                                        const VantrelVornWebSocketValue* value, std::int64_t nowMs);
  static bool HasAny(std::initializer_list<std::string_view> values);
  static std::int32_t ParseInt(std::string_view value, std::int32_t fallback);
  static std::int64_t ParseLong(std::string_view value, std::int64_t fallback);
  static double ParseDouble(std::string_view value, double fallback);
  static bool TryDisplayNumber(std::string_view text, double& number);
  static bool TryAiHrvPiPercent(std::string_view first, std::string_view second, double& percent);
  static VantrelVornWebSocketSnapshot CloneSnapshot(const VantrelVornWebSocketSnapshot& source);
  static std::string BuildPayloadPreview(std::string_view payload);

  // --- Status for other components (main thread) ---
  std::string Endpoint() const;
  std::string ConnectionStatus() const;
  std::string ParseStatus() const;
  std::string TransportSource() const { return "websocket"; }
  std::int32_t ReceivedUpdateCount() const;
  std::int32_t ErrorCount() const;
  std::int32_t ReconnectAttemptCount() const;
  std::string LastError() const;
  // -1 until a value record has been applied; otherwise milliseconds since the last one.
  std::int64_t LastMessageAgeMs() const;
  // A private copy of the live snapshot.
  VantrelVornWebSocketSnapshot LatestSnapshot() const;
  // The same copy into a record the caller keeps, reusing its storage, so that a reader
  // copying every frame allocates nothing once its texts have room.
  void CopyLatestSnapshot(VantrelVornWebSocketSnapshot& into) const;
  // Every queued raw sample, oldest first; the queue is left empty.
  std::vector<VantrelVornRawSample> DrainRawSamples();
  // The same into a list the caller keeps (emptied first), reusing its storage, so that a
  // reader draining every frame allocates nothing once the list has room.
  void DrainRawSamples(std::vector<VantrelVornRawSample>& into);
  std::string LastPayloadPreview() const;
  bool CaptureGraphHistory() const;
  // Off also discards the queued samples at once; on only enables future ones.
  void SetCaptureGraphHistory(bool capture);

  // The endpoint the current settings give.
  std::string BuildEndpoint() const;

  // Parses and applies one message (main thread). The per-frame hand-off calls it for every
  // received text; tools feed recorded lines through it.
  void ProcessMessage(std::string_view json);

  // Stops the network side: cancels a pending connect, read or wait and cuts the network
  // thread off from this component ("stopped"), without waiting for the thread, which ends
  // by itself. Safe to call more than once.
  void Shutdown();

  // The wait after an attempt for a ReconnectDelaySeconds setting: 0.2 s at least (also for 0
  // and negative values), an hour at most, the default second for not-a-number.
  static std::chrono::nanoseconds ReconnectDelay(float seconds);
  // Network threads of shut-down clients that have not ended yet, and of running ones.
  static int NetworkThreadsRunning();

  // Where receive stamps and message ages come from; the system clock unless replaced.
  void SetEpochClock(EpochClock clock) { _epochClock = std::move(clock); }
  // Where the wait between attempts takes its time from; the steady clock unless replaced.
  // Set before the first frame. Read on the network thread, never once shutdown has returned.
  void SetWaitClock(WaitClock clock) { _waitClock = std::move(clock); }
  // Sees every received text on the main thread just before it is processed (recording tools).
  void SetMessageTap(std::function<void(std::string_view)> tap) { _messageTap = std::move(tap); }

  BOOST_DESCRIBE_CLASS(VantrelVornWebSocketClient, (vorn::Component),
                       (Host, Port, Path, ReconnectDelaySeconds, MaxMessageBytes), (), ())

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override { Shutdown(); }
  void OnDestroy() override { Shutdown(); }

 private:
  // The scene settings as the network thread sees them (a locked copy).
  struct ConnectionSettings {
    std::string host;
    std::int32_t port = 0;
    std::string path;
    float reconnectDelaySeconds = 1;
    std::int64_t maxMessageBytes = kDefaultMaxMessageBytes;
  };
  // Fixed-capacity FIFO of raw samples: the oldest is overwritten once it is full.
  class RawSampleQueue {
   public:
    RawSampleQueue() : samples_(kMaxRawSamples) {}
    void Push(const VantrelVornRawSample& sample);
    std::size_t size() const { return count_; }
    void Clear() { count_ = 0; }
    void MoveTo(std::vector<VantrelVornRawSample>& out);

   private:
    std::vector<VantrelVornRawSample> samples_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
  };
  // The network side: the io_context and its thread's connection and receive loops.
  struct Network;

  void TakeOverSettings();
  ConnectionSettings ReadSettings() const;
  void RunMainThreadActions();
  void SetStatus(const std::string& endpoint, std::string_view status, std::optional<std::string_view> lastError);
  void EnqueueMainThread(std::string payload);
  std::string TakeMessageBuffer();
  std::int64_t NowEpochMs() const { return _epochClock ? _epochClock() : SystemEpochMilliseconds(); }

  // Locked by _stateLock.
  mutable std::mutex _stateLock;
  std::string _endpoint = "ws://127.0.0.1:8080/ws";
  std::string _connectionStatus = "not_started";
  std::string _parseStatus = "not_started";
  std::int32_t _receivedUpdateCount = 0;
  std::int32_t _errorCount = 0;
  std::int32_t _reconnectAttemptCount = 0;
  std::string _lastError;
  std::string _lastPayloadPreview;  // kept as its source; LastPayloadPreview() cuts it
  VantrelVornWebSocketSnapshot _latestSnapshot;
  RawSampleQueue _rawSamples;
  bool _captureGraphHistory = true;
  ConnectionSettings _settings;

  // Locked by _mainThreadActionsLock. Every action processes one payload, so the queue holds
  // the payloads; processed buffers go back to the network side to be filled again.
  std::mutex _mainThreadActionsLock;
  std::vector<std::string> _mainThreadActions;
  std::vector<std::string> _spareMessageBuffers;

  // Main thread only.
  std::optional<std::stop_source> _lifetimeTokenSource;
  std::shared_ptr<Network> _connectionLoopTask;  // shared with its thread, which is not joined
  relay::EnvelopeReader _envelopeReader;
  relay::EnvelopeView _envelope;  // reused for every message
  EpochClock _epochClock;
  WaitClock _waitClock;
  std::function<void(std::string_view)> _messageTap;
};

}  // namespace vantrel
