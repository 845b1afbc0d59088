// The diagnostics log: where it goes, the relay change lines and the panel heartbeat.
#include <filesystem>

#include <fmt/format.h>

#include "android/device_storage.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/plain_text.hpp"
#include "world/log_text.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

std::string_view DirectoryOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

using world_log::BoolText;
using vorn::IsBlank;

}  // namespace

// Device paths go through the device storage, which maps them into this machine's data
// directory and refuses anything outside it.
void VantrelVornRuntime::ResolveLogPath() {
  const auto* storage = engine().services().Get<android::DeviceStorage>();
  try {
    if (!storage) throw android::DevicePathError("no device storage");
    const std::string_view directory = DirectoryOf(PrimaryLogPath);
    if (!IsBlank(directory)) {
      std::filesystem::create_directories(storage->Resolve(directory));
      const std::filesystem::path file = storage->Resolve(PrimaryLogPath);
      DiagnosticsLog::AppendToFile(file, "");
      _logPath = PrimaryLogPath;
      _log.SetFile(file);
      return;
    }
  } catch (const std::exception&) {
    // Missing permission or read-only storage: the private directory serves for this run.
  }
  if (!storage) return;  // no file log at all; every line says so on the console
  const std::string directory = storage->persistentDataPath() + "/logs";
  _logPath = directory + "/" + std::string(LogFileName);
  try {
    std::filesystem::create_directories(storage->Resolve(directory));
    _log.SetFile(storage->Resolve(_logPath));
  } catch (const std::exception& e) {
    engine().console().LogWarning(fmt::format("{}file log unavailable: {}", DiagnosticsLog::kTag, e.what()));
  }
}

void VantrelVornRuntime::WriteLog(std::string_view message) { _log.Write(message); }

// Parse status and payload preview change only when a message is processed, and processing a
// message always moves the update count or the error count; reading the two texts only then
// writes the same lines while sparing a copy of the preview in every frame.
void VantrelVornRuntime::WriteWebSocketChangeLines() {
  const VantrelVornWebSocketClient& client = *WebSocketClient;
  const std::string connectionStatus = client.ConnectionStatus();
  const std::int32_t reconnectCount = client.ReconnectAttemptCount();
  const std::int32_t errorCount = client.ErrorCount();
  const std::int32_t updateCount = client.ReceivedUpdateCount();
  const bool messageProcessed = errorCount != _lastLoggedErrorCount || updateCount != _lastLoggedUpdateCount;

  if (connectionStatus != _lastLoggedConnectionStatus) {
    _lastLoggedConnectionStatus = connectionStatus;
    WriteLog(fmt::format("websocket status={}", connectionStatus));
  }
  if (reconnectCount != _lastLoggedReconnectCount) {
    _lastLoggedReconnectCount = reconnectCount;
    WriteLog(fmt::format("websocket reconnect attempts={}", reconnectCount));
  }
  if (!messageProcessed) return;
  if (std::string parseStatus = client.ParseStatus(); parseStatus != _lastLoggedParseStatus) {
    _lastLoggedParseStatus = std::move(parseStatus);
    WriteLog(fmt::format("websocket parse status={}", _lastLoggedParseStatus));
  }
  if (errorCount != _lastLoggedErrorCount) {
    _lastLoggedErrorCount = errorCount;
    WriteLog(fmt::format("websocket error count={} last error={}", errorCount, client.LastError()));
  }
  if (updateCount != _lastLoggedUpdateCount) {
    _lastLoggedUpdateCount = updateCount;
    WriteLog(fmt::format("websocket message count={} last age ms={}", updateCount, client.LastMessageAgeMs()));
  }
  if (std::string preview = client.LastPayloadPreview(); !IsBlank(preview) && preview != _lastLoggedPayloadPreview) {
    _lastLoggedPayloadPreview = std::move(preview);
    WriteLog(fmt::format("websocket payload preview={}", _lastLoggedPayloadPreview));
  }
}

void VantrelVornRuntime::WritePanelHeartbeatIfNeeded() {
  const float now = engine().time().unscaledTime();
  if (now < _nextPanelHeartbeatAt) return;
  _nextPanelHeartbeatAt = now + 5;
  const VantrelVornWorldPanel& panel = *LiveDataPanel;
  WriteLog(fmt::format("panel status connected={} parse={} updates={} errors={} age ms={}", BoolText(panel.Connected()),
                       panel.ParseStatus(), panel.ReceivedUpdateCount(), panel.ErrorCount(),
                       panel.LastUpdateAgeMs()));
}

}  // namespace vantrel
