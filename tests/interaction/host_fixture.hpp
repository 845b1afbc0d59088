#pragma once
// An engine with the desktop host on a data directory, as one run of the program has it. Two
// of these on the same directory, one after the other, are two sessions on one headset.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "android/clocks/device_clocks.hpp"
#include "desktop/host/desktop_host.hpp"
#include "host/host_activity.hpp"
#include "interaction/pico_vr_layout.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico::testing {

class HostedEngine {
 public:
  explicit HostedEngine(const std::filesystem::path& dataDirectory, bool withHost = true) : directory_(dataDirectory) {
    engine.console().AddSink(&log);
    if (withHost) {
      host_ = std::make_unique<desktop::DesktopHost>(engine, directory_, *deviceClock_, desktop::DesktopHostOptions{});
      hostServices_ = desktop::ProvideHostServices(engine.services(), *host_);
    }
  }
  ~HostedEngine() {
    // Components see the host until the end, as they would on the headset.
    engine.NewScene("closed");
    engine.console().RemoveSink(&log);
  }

  // What the layout file holds under `key`, read the way the host application would.
  std::optional<std::string> Stored(const std::string& key) {
    return host::SharedPreferences(engine, PicoVrLayout::Preferences)->getString(key, std::nullopt);
  }
  // The host application's side of the file.
  void HostWrites(const std::string& key, const std::string& value) {
    ASSERT_TRUE(host::SharedPreferences(engine, PicoVrLayout::Preferences)->edit()->putString(key, value).commit());
  }
  std::filesystem::path LayoutFile() const {
    return directory_.sharedPrefs() / (std::string(PicoVrLayout::Preferences) + ".xml");
  }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vorn::CapturingSink log;

 private:
  desktop::DataDirectory directory_;
  std::unique_ptr<android::DeviceClock> deviceClock_ = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  std::unique_ptr<desktop::DesktopHost> host_;
  desktop::DesktopHostServices hostServices_;
};

}  // namespace vantrel::pico::testing
