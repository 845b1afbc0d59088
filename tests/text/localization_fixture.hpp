#pragma once
// An engine whose only resource root is a fresh temporary folder, attached to PicoLocalization;
// the process-wide language and catalogue are reset before and after each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "../support/temp_dir.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/clock.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico::testing {

class LocalizationTest : public ::testing::Test {
 protected:
  LocalizationTest() {
    PicoLocalization::Reset();
    PicoLocalization::Attach(engine);
    engine.console().AddSink(&console);
  }
  ~LocalizationTest() override { PicoLocalization::Reset(); }

  void WriteCatalog(std::string_view text) {
    std::ofstream(root / "PicoUiCatalog.json", std::ios::binary) << text;
  }

  TempDir root;
  vorn::ManualClock clock;
  vorn::CapturingSink console;  // outlives the engine, which may report while it is torn down
  vorn::Engine engine{&clock, {root.path()}};
};

}  // namespace vantrel::pico::testing
