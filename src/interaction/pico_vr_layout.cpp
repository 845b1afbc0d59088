#include "interaction/pico_vr_layout.hpp"

#include <exception>

#include "interaction/layout_text.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico {

namespace {

std::string ReadFrom(vorn::Engine& engine, const android::SharedPreferences* preferences, std::string_view key) {
  try {
    const auto fetched = preferences ? nullptr : host::SharedPreferences(engine, PicoVrLayout::Preferences);
    return (preferences ? *preferences : *fetched).getString(std::string(key), std::string()).value_or("");
  } catch (const std::exception&) {
    engine.console().LogWarning("[PicoVrLayout] Layout read unavailable");
    return "";
  }
}

}  // namespace

std::string PicoVrLayout::Read(vorn::Engine& engine, std::string_view key) { return ReadFrom(engine, nullptr, key); }

std::string PicoVrLayout::Revision(vorn::Engine& engine, const android::SharedPreferences& preferences) {
  return ReadFrom(engine, &preferences, RevisionKey);
}

void PicoVrLayout::Save(vorn::Engine& engine, std::string_view key, const vorn::Vector3& value) {
  if (!Valid(value)) return;
  const std::string text = FormatLayoutText(value);
  try {
    const auto preferences = host::SharedPreferences(engine, Preferences);
    const auto editor = preferences->edit();
    if (!editor->putString(std::string(key), text).commit())
      engine.console().LogWarning("[PicoVrLayout] Layout save failed");
  } catch (const std::exception&) {
    engine.console().LogWarning("[PicoVrLayout] Layout save unavailable");
  }
}

bool PicoVrLayout::TryLoad(vorn::Engine& engine, std::string_view key, vorn::Vector3& value) {
  return ParseLayoutText(Read(engine, key), value);
}

bool PicoVrLayout::Valid(const vorn::Vector3& value) { return LayoutValid(value); }

}  // namespace vantrel::pico
