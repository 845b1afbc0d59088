#include "relay_session_recording.hpp"

#include <fmt/format.h>

#include "relay/web_socket_client.hpp"
#include "vorn/core/node.hpp"
#include "vorn/core/scene.hpp"

namespace vantrel::app {

bool RelaySessionRecording::Attach(vorn::Engine& engine, const std::filesystem::path& dataDirectory,
                                   const android::DeviceClock& clock) {
  clock_ = &clock;
  bool ok = true;
  for (VantrelVornWebSocketClient* client : engine.scene().FindObjectsOfType<VantrelVornWebSocketClient>(true)) {
    Client entry;
    entry.client = client;
    try {
      entry.recorder = std::make_unique<report::RelayRecorder>(dataDirectory / "relay", client->node().name(),
                                                               client->BuildEndpoint());
    } catch (const std::exception& e) {
      fmt::print(stderr, "run: the relay messages are not recorded: {}\n", e.what());
      ok = false;
      continue;
    }
    report::RelayRecorder* recorder = entry.recorder.get();
    client->SetMessageTap([recorder, &clock](std::string_view text) { recorder->AddMessage(clock.CurrentTimeMillis(), text); });
    Changed(entry);
    recorder->AddStatus(clock.CurrentTimeMillis(), entry.last);
    clients_.push_back(std::move(entry));
  }
  if (!clients_.empty()) {
    engine_ = &engine;
    engine_->QueueFrameEndWork(*this);
  }
  return ok;
}

// Reads the client's status into `last`; true when its connection status or counts of errors
// or reconnects differ from what was there. The update count is kept current either way: the
// end line gives it as it was last seen.
bool RelaySessionRecording::Changed(Client& entry) {
  const VantrelVornWebSocketClient* client = entry.client.get();
  if (!client) return false;
  report::RelayClientStatus& last = entry.last;
  last.receivedUpdateCount = client->ReceivedUpdateCount();
  const std::int32_t errors = client->ErrorCount();
  const std::int32_t reconnects = client->ReconnectAttemptCount();
  // Short status words fit the string's own storage: no allocation per frame.
  const std::string status = client->ConnectionStatus();
  if (errors == last.errorCount && reconnects == last.reconnectAttemptCount && status == last.connectionStatus)
    return false;
  last.errorCount = errors;
  last.reconnectAttemptCount = reconnects;
  last.connectionStatus = status;
  last.lastError = client->LastError();
  return true;
}

void RelaySessionRecording::RunFrameEndWork() {
  for (Client& entry : clients_)
    if (Changed(entry)) entry.recorder->AddStatus(clock_->CurrentTimeMillis(), entry.last);
}

void RelaySessionRecording::AfterFrame() {
  for (Client& entry : clients_) entry.recorder->Flush();
  // Frame-end work is queued for one frame at a time.
  if (engine_) engine_->QueueFrameEndWork(*this);
}

void RelaySessionRecording::Close() {
  if (engine_) {
    engine_->CancelFrameEndWork(*this);
    engine_ = nullptr;
  }
  for (Client& entry : clients_) {
    if (auto* client = entry.client.get()) {
      Changed(entry);
      client->SetMessageTap({});
    }
    entry.recorder->AddStatus(clock_->CurrentTimeMillis(), entry.last);
    entry.recorder->Close();
    if (const std::string error = entry.recorder->writeError(); !error.empty())
      fmt::print(stderr, "run: the relay recording is incomplete: {}\n", error);
  }
  clients_.clear();
}

}  // namespace vantrel::app
