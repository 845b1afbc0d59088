#pragma once
// Identity of a movie in telemetry: lower-case hex SHA-256 of its address's UTF-8 bytes, or ""
// for no address, so a researcher can match sessions without the address itself leaving the
// headset.
#include <string>
#include <string_view>

namespace vantrel {

std::string TelemetryHash(std::string_view address);

}  // namespace vantrel
