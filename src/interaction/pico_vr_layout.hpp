#pragma once
// Where dragged panels were left: one offset from its default place per panel, kept as layout
// text (layout_text.hpp) in the host application's preference file under the panel's name,
// and the host's layout revision, whose change sends every panel back to its default place.
// Every call goes through the host activity and never fails: without a host, reads give ""
// and saves are dropped, each with a warning. Main thread only.
#include <string>
#include <string_view>

#include "host/host_activity.hpp"
#include "vorn/core/math.hpp"

namespace vorn {
class Engine;
}

namespace vantrel::pico {

class PicoVrLayout {
 public:
  PicoVrLayout() = delete;

  static constexpr std::string_view Preferences = host::kLayoutPreferences;
  // Written only by the host application.
  static constexpr std::string_view RevisionKey = "_revision";

  // The stored string, "" when absent, null or unreadable.
  static std::string Read(vorn::Engine& engine, std::string_view key);
  // Stores `value` when it is Valid; an invalid offset writes nothing.
  static void Save(vorn::Engine& engine, std::string_view key, const vorn::Vector3& value);
  // The offset stored under `key`; false (and `value` zero) when there is none that is valid.
  static bool TryLoad(vorn::Engine& engine, std::string_view key, vorn::Vector3& value);
  static bool Valid(const vorn::Vector3& value);
  static std::string Revision(vorn::Engine& engine) { return Read(engine, RevisionKey); }
  // The same through `preferences`, the layout file's as kept by a caller that checks often:
  // a check then allocates nothing (for a revision of up to 15 bytes).
  static std::string Revision(vorn::Engine& engine, const android::SharedPreferences& preferences);
};

}  // namespace vantrel::pico
