#pragma once
// The relay part of a run's session record: one report::RelayRecorder per relay client of
// the scene, under the data directory's relay/ folder. The client's message tap feeds it the
// texts as they are processed, stamped with the device's wall clock (the clock of the host's
// events file); after every frame the client's status is compared with the last one and the
// batch is handed to the recorder's writer.
#include <filesystem>
#include <memory>
#include <vector>

#include "android/device_clock.hpp"
#include "report/relay_recorder.hpp"
#include "vorn/core/object.hpp"

namespace vorn {
class Scene;
}

namespace vantrel {
class VantrelVornWebSocketClient;
}

namespace vantrel::app {

class RelaySessionRecording {
 public:
  RelaySessionRecording() = default;
  ~RelaySessionRecording() { Close(); }
  RelaySessionRecording(const RelaySessionRecording&) = delete;
  RelaySessionRecording& operator=(const RelaySessionRecording&) = delete;

  // After the scene has loaded. Returns false (with a message on stderr) when a recording
  // cannot be created; the run then goes on without it.
  bool Attach(vorn::Scene& scene, const std::filesystem::path& dataDirectory, const android::DeviceClock& clock);
  void AfterFrame();
  // Writes the last status lines and waits for the files to be written; says on stderr when
  // something could not be written. Safe to call twice.
  void Close();

 private:
  struct Client {
    vorn::Handle<VantrelVornWebSocketClient> client;
    std::unique_ptr<report::RelayRecorder> recorder;
    report::RelayClientStatus last;
  };
  bool Changed(Client& client);

  const android::DeviceClock* clock_ = nullptr;
  std::vector<Client> clients_;
};

}  // namespace vantrel::app
