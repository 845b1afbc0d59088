// Relay message processing on arbitrary bytes: it must never crash, keep its bounds, keep its
// status texts valid UTF-8, and accept exactly what a strict JSON reader (Boost.JSON) reads as
// a relay envelope. One client lives across inputs, as it does across messages. The lenient
// decoding of received text must always give text the reader takes for UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <boost/json/parse.hpp>
#include <simdjson.h>

#include "relay/envelope_reader.hpp"
#include "relay/text_rules.hpp"
#include "relay/utf8_text.hpp"
#include "relay/web_socket_client.hpp"
#include "vorn/core/engine.hpp"

namespace {

// Null, or an object whose "values" is absent, null, or an array of objects and nulls.
bool IsEnvelope(const boost::json::value& doc) {
  if (doc.is_null()) return true;
  if (!doc.is_object()) return false;
  const boost::json::value* values = doc.as_object().if_contains("values");
  if (!values || values->is_null()) return true;
  if (!values->is_array()) return false;
  for (const auto& element : values->as_array())
    if (!element.is_object() && !element.is_null()) return false;
  return true;
}

enum class Verdict { NotJson, Envelope, Other, Unknown };

// Boost.JSON refuses exponents it cannot hold, which JSON allows: no verdict then.
Verdict BoostVerdict(std::string_view text) {
  boost::json::error_code ec;
  const boost::json::value doc = boost::json::parse(text, ec);
  if (ec == boost::json::error::exponent_overflow) return Verdict::Unknown;
  if (ec) return Verdict::NotJson;
  return IsEnvelope(doc) ? Verdict::Envelope : Verdict::Other;
}

bool IsUtf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

bool MentionsValuesTwice(std::string_view text) {
  const std::size_t first = text.find("\"values\"");
  return first != std::string_view::npos && text.find("\"values\"", first + 1) != std::string_view::npos;
}

struct Client {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vantrel::VantrelVornWebSocketClient& client =
      engine.NewScene("fuzz").CreateNode("Relay").AddComponent<vantrel::VantrelVornWebSocketClient>();
  Client() { client.SetEpochClock([] { return std::int64_t{1'700'000'000'000}; }); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client fuzzed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  fuzzed.client.ProcessMessage(text);
  if (fuzzed.client.DrainRawSamples().size() > vantrel::VantrelVornWebSocketClient::kMaxRawSamples) std::abort();
  const std::string preview = fuzzed.client.LastPayloadPreview();
  if (preview.size() > 4 * vantrel::relay::kPreviewLength) std::abort();
  if (!IsUtf8(preview) || !IsUtf8(fuzzed.client.LastError()) || !IsUtf8(fuzzed.client.ParseStatus())) std::abort();
  const std::string decoded = vantrel::relay::ValidUtf8(text);
  if (!IsUtf8(decoded) || (IsUtf8(text) && decoded != text)) std::abort();

  // The reader and Boost.JSON agree. Boost.JSON keeps only the last of repeated members, so a
  // text naming "values" twice is left out (the reader rejects it at the first bad one).
  std::string_view json = vantrel::relay::TrimWhiteSpace(text);
  if (json.empty() || MentionsValuesTwice(json)) return 0;
  if (const std::size_t brace = json.find('{'); brace != std::string_view::npos) json.remove_prefix(brace);
  bool accepted = true;
  try {
    vantrel::VantrelVornWebSocketClient::ParseEnvelope(text);
  } catch (const vantrel::relay::JsonFormatError&) {
    accepted = false;
  }
  const Verdict verdict = BoostVerdict(json);
  if (verdict != Verdict::Unknown && accepted != (verdict == Verdict::Envelope)) std::abort();
  return 0;
}
