#pragma once
// The relay part of a run's session record: one report::RelayRecorder per relay client of
// the scene, under the data directory's relay/ folder. The client's message tap feeds it the
// texts as they are processed, stamped with the device's wall clock (the clock of the host's
// events file). At the end of every frame, while the clients still exist (a scene that ends
// destroys them within its last frame), their status is read and compared with the last one;
// after the frame the batch is handed to the recorder's writer.
#include <filesystem>
#include <memory>
#include <vector>

#include "android/device_clock.hpp"
#include "report/relay_recorder.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/object.hpp"

namespace vantrel {
class VantrelVornWebSocketClient;
}

namespace vantrel::app {

class RelaySessionRecording final : public vorn::FrameEndWork {
 public:
  RelaySessionRecording() = default;
  ~RelaySessionRecording() override { Close(); }
  RelaySessionRecording(const RelaySessionRecording&) = delete;
  RelaySessionRecording& operator=(const RelaySessionRecording&) = delete;

  // After the engine's scene has loaded. Returns false (with a message on stderr) when a
  // recording cannot be created; the run then goes on without it. The engine outlives this.
  bool Attach(vorn::Engine& engine, const std::filesystem::path& dataDirectory, const android::DeviceClock& clock);
  void AfterFrame();
  // Writes the last status lines and waits for the files to be written; says on stderr when
  // something could not be written. Safe to call twice.
  void Close();

  void RunFrameEndWork() override;

 private:
  struct Client {
    vorn::Handle<VantrelVornWebSocketClient> client;
    std::unique_ptr<report::RelayRecorder> recorder;
    report::RelayClientStatus last;
  };
  bool Changed(Client& client);

  vorn::Engine* engine_ = nullptr;  // while its frames are read
  const android::DeviceClock* clock_ = nullptr;
  std::vector<Client> clients_;
};

}  // namespace vantrel::app
