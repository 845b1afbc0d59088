// The relay client's main-thread side: lifecycle steps, the per-frame hand-off, message
// processing and the locked status properties.
#include "relay/web_socket_client.hpp"

#include <string.h>

#include <algorithm>
#include <new>

#include "relay/apply_value.hpp"
#include "relay/endpoint.hpp"
#include "relay/text_rules.hpp"

namespace vantrel {
namespace {

// Only the exact text "0" or a blank code means success.
bool IsErrorReport(std::string_view err) { return err != "0" && !relay::IsBlank(err); }

// Payload buffers handed back to the network side: a few, and none that a huge message grew.
constexpr std::size_t kMaxSpareBuffers = 8;
constexpr std::size_t kMaxSpareCapacity = 64 * 1024;

}  // namespace

// `first_` is below the capacity and `count_` at most equal to it, so one subtraction is enough to
// wrap: with 600 places, first 598 and count 5, the slot is 603 - 600 = 3. When full, the slot
// equals `first_`, so the oldest sample is overwritten and `first_` steps on.
void VantrelVornWebSocketClient::RawSampleQueue::Push(const VantrelVornRawSample& sample) {
  std::size_t slot = first_ + count_;
  if (slot >= samples_.size()) slot -= samples_.size();
  samples_[slot] = sample;
  if (count_ < samples_.size()) {
    ++count_;
  } else if (++first_ == samples_.size()) {  // full: the oldest goes
    first_ = 0;
  }
}

// Copies in two stretches, because the queue may wrap: with 600 places, first 598 and count 5, two
// samples come from the end and three from the start, oldest first. The queue's own storage stays
// allocated for the next samples.
void VantrelVornWebSocketClient::RawSampleQueue::MoveTo(std::vector<VantrelVornRawSample>& out) {
  out.reserve(count_);
  const std::size_t head = std::min(count_, samples_.size() - first_);
  out.insert(out.end(), samples_.begin() + static_cast<std::ptrdiff_t>(first_),
             samples_.begin() + static_cast<std::ptrdiff_t>(first_ + head));
  out.insert(out.end(), samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count_ - head));
  first_ = 0;
  count_ = 0;
}

void VantrelVornWebSocketClient::Awake() {
  const std::string endpoint = BuildEndpoint();
  std::lock_guard lock(_stateLock);
  _endpoint = endpoint;
}

// Settings are taken over first, under a state lock released before the queue is worked through;
// ProcessMessage takes that lock itself, and the mutex is not recursive.
void VantrelVornWebSocketClient::Update() {
  TakeOverSettings();
  RunMainThreadActions();
}

std::string VantrelVornWebSocketClient::BuildEndpoint() const { return relay::BuildEndpoint(Host, Port, Path); }

// The network thread must not read the public fields the scene may be writing, so it reads
// this copy, refreshed every frame (assigning only what changed, so it costs no allocation).
void VantrelVornWebSocketClient::TakeOverSettings() {
  std::lock_guard lock(_stateLock);
  relay::AssignIfChanged(_settings.host, Host);
  relay::AssignIfChanged(_settings.path, Path);
  _settings.port = Port;
  _settings.reconnectDelaySeconds = ReconnectDelaySeconds;
  _settings.maxMessageBytes = MaxMessageBytes > 0 ? MaxMessageBytes : kDefaultMaxMessageBytes;
}

// The queue lock is held for the whole batch, so EnqueueMainThread cannot grow the vector while it
// is being iterated; the network side waits until the batch is done. A slow message tap therefore
// delays receiving too.
void VantrelVornWebSocketClient::RunMainThreadActions() {
  std::lock_guard queueLock(_mainThreadActionsLock);
  for (std::string& payload : _mainThreadActions) {
    if (_messageTap) _messageTap(payload);
    ProcessMessage(payload);
    // Clearing keeps the capacity, which is the point of handing the buffer back. Buffers beyond
    // either limit are freed with the queue's elements below.
    if (_spareMessageBuffers.size() < kMaxSpareBuffers && payload.capacity() <= kMaxSpareCapacity) {
      payload.clear();
      _spareMessageBuffers.push_back(std::move(payload));
    }
  }
  _mainThreadActions.clear();
}

void VantrelVornWebSocketClient::EnqueueMainThread(std::string payload) {
  std::lock_guard queueLock(_mainThreadActionsLock);
  _mainThreadActions.push_back(std::move(payload));
}

std::string VantrelVornWebSocketClient::TakeMessageBuffer() {
  std::lock_guard queueLock(_mainThreadActionsLock);
  if (_spareMessageBuffers.empty()) return {};
  std::string buffer = std::move(_spareMessageBuffers.back());
  _spareMessageBuffers.pop_back();
  return buffer;
}

// Parsing happens before the state lock is taken, so readers of the status do not wait for it. The
// outcome is then written under one hold of the lock, so no reader sees half a message applied.
void VantrelVornWebSocketClient::ProcessMessage(std::string_view json) {
  // Heartbeats and other chatter without the text "values" carry no values and leave no trace.
  // The search is done only when the read has not already shown the text to be there: JSON is
  // full of quotes, which makes even memmem slow.
  constexpr std::string_view kValuesMember = "\"values\"";
  const auto mentionsValues = [&] {
    return memmem(json.data(), json.size(), kValuesMember.data(), kValuesMember.size()) != nullptr;
  };
  bool hasEnvelope = false;
  try {
    hasEnvelope = _envelopeReader.Read(json, _envelope);
  } catch (const relay::JsonFormatError& e) {
    // Malformed text counts as an error only if it mentions "values"; other malformed chatter is
    // dropped like a heartbeat.
    if (!mentionsValues()) return;
    std::lock_guard lock(_stateLock);
    _parseStatus = "parse_error";
    _lastError = std::string(relay::JsonFormatError::kKind) + ": " + e.what();
    ++_errorCount;
    return;
  }
  // The search runs only if the read did not meet the key verbatim. {"type":"ping"} leaves here
  // uncounted, while {"note":"values"} passes and is then counted as an invalid payload.
  if (!(hasEnvelope && _envelope.valuesKeyVerbatim) && !mentionsValues()) return;

  std::lock_guard lock(_stateLock);
  if (!hasEnvelope || !_envelope.hasValues) {
    _parseStatus = "invalid_payload";
    ++_errorCount;
    relay::AssignPreviewSource(json, _lastPayloadPreview);
    return;
  }
  // A reported error discards the message's values too: snapshot, serial and sample queue stay as
  // they were.
  if (IsErrorReport(_envelope.err)) {
    _parseStatus = relay::IsBlank(_envelope.err_msg) ? std::string_view("payload_error") : _envelope.err_msg;
    ++_errorCount;
    relay::AssignPreviewSource(json, _lastPayloadPreview);
    return;
  }
  if (!relay::IsBlank(_envelope.srl)) relay::AssignIfChanged(_latestSnapshot.serial, _envelope.srl);
  // Read once, so all records of a message share one receive stamp.
  const std::int64_t now = NowEpochMs();
  for (const auto& value : _envelope.values) {
    if (!value) continue;  // a null record changes nothing
    const auto sample = relay::ApplyValueRecord(_latestSnapshot, *value, now, _captureGraphHistory);
    if (sample) _rawSamples.Push(*sample);
  }
  relay::AssignPreviewSource(json, _lastPayloadPreview);
  relay::AssignIfChanged(_parseStatus, "ok");
  // Counts messages, not records: a list of three adds one, and so does an empty list, though that
  // leaves the snapshot's receive stamp alone.
  ++_receivedUpdateCount;
  relay::AssignIfChanged(_connectionStatus, "connected");
  _lastError.clear();
}

void VantrelVornWebSocketClient::SetStatus(const std::string& endpoint, std::string_view status,
                                           std::optional<std::string_view> lastError) {
  std::lock_guard lock(_stateLock);
  _endpoint = endpoint;
  _connectionStatus = status;
  // No value keeps the previous error text, whereas an empty text clears it.
  if (lastError) _lastError = *lastError;
}

std::string VantrelVornWebSocketClient::Endpoint() const {
  std::lock_guard lock(_stateLock);
  return _endpoint;
}

std::string VantrelVornWebSocketClient::ConnectionStatus() const {
  std::lock_guard lock(_stateLock);
  return _connectionStatus;
}

std::string VantrelVornWebSocketClient::ParseStatus() const {
  std::lock_guard lock(_stateLock);
  return _parseStatus;
}

std::int32_t VantrelVornWebSocketClient::ReceivedUpdateCount() const {
  std::lock_guard lock(_stateLock);
  return _receivedUpdateCount;
}

std::int32_t VantrelVornWebSocketClient::ErrorCount() const {
  std::lock_guard lock(_stateLock);
  return _errorCount;
}

std::int32_t VantrelVornWebSocketClient::ReconnectAttemptCount() const {
  std::lock_guard lock(_stateLock);
  return _reconnectAttemptCount;
}

std::string VantrelVornWebSocketClient::LastError() const {
  std::lock_guard lock(_stateLock);
  return _lastError;
}

std::int64_t VantrelVornWebSocketClient::LastMessageAgeMs() const {
  std::lock_guard lock(_stateLock);
  if (_latestSnapshot.receivedAtEpochMs <= 0) return -1;
  // The epoch clock can be set back between receipt and this call; a stamp of 5200 read at 5000
  // gives 0 instead of -200, which keeps -1 free to mean nothing received.
  return std::max<std::int64_t>(0, NowEpochMs() - _latestSnapshot.receivedAtEpochMs);
}

VantrelVornWebSocketSnapshot VantrelVornWebSocketClient::LatestSnapshot() const {
  std::lock_guard lock(_stateLock);
  return CloneSnapshot(_latestSnapshot);
}

void VantrelVornWebSocketClient::CopyLatestSnapshot(VantrelVornWebSocketSnapshot& into) const {
  std::lock_guard lock(_stateLock);
  into = _latestSnapshot;
}

std::vector<VantrelVornRawSample> VantrelVornWebSocketClient::DrainRawSamples() {
  std::vector<VantrelVornRawSample> drained;
  DrainRawSamples(drained);
  return drained;
}

void VantrelVornWebSocketClient::DrainRawSamples(std::vector<VantrelVornRawSample>& into) {
  // MoveTo appends, so the list must be emptied first or old samples would be returned again.
  into.clear();
  std::lock_guard lock(_stateLock);
  _rawSamples.MoveTo(into);
}

std::string VantrelVornWebSocketClient::LastPayloadPreview() const {
  std::string preview;
  std::lock_guard lock(_stateLock);
  // The cut is made at each read, so messages whose preview nobody asks for cost only the stored
  // source.
  relay::AssignPreviewFromSource(_lastPayloadPreview, preview);
  return preview;
}

bool VantrelVornWebSocketClient::CaptureGraphHistory() const {
  std::lock_guard lock(_stateLock);
  return _captureGraphHistory;
}

void VantrelVornWebSocketClient::SetCaptureGraphHistory(bool capture) {
  std::lock_guard lock(_stateLock);
  _captureGraphHistory = capture;
  // Done under the same lock hold as the flag, so a message being applied cannot queue samples
  // between the two steps.
  if (!capture) _rawSamples.Clear();
}

}  // namespace vantrel
