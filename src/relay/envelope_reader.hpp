#pragma once
// Reads relay messages with simdjson's On-Demand reader (the hot path of the relay client;
// bench/relay_bench.cpp sets it beside the alternatives): strict JSON, no document tree, and a
// view of the message whose texts point into the reader's buffers, so a steady stream of
// messages copies no text and allocates nothing here.
//
// Text members take a JSON string's text, or the literal text of a bare number or boolean
// ("97.50" stays "97.50"); arrays, objects and null read as absent. Unknown members are
// checked and ignored. Member names are matched exactly; for a repeated name the last wins.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "relay/records.hpp"

namespace vantrel::relay {

// A message that is not well-formed JSON, or whose shape cannot be an envelope ("values" that
// is not an array, ...). what() says what and at which byte of the message.
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static constexpr std::string_view kKind = "JsonFormatError";
};

using ValueView = BasicWebSocketValue<std::string_view>;

// An envelope whose texts stay valid until the reader's next Read.
struct EnvelopeView {
  std::string_view err;
  std::string_view err_msg;
  std::string_view srl;
  bool hasValues = false;  // a "values" array was there (it may be empty)
  bool valuesKeyVerbatim = false;  // its key was written without escapes, as "values"
  std::vector<std::optional<ValueView>> values;  // null elements are empty; only when hasValues
};

class EnvelopeReader {
 public:
  EnvelopeReader();
  ~EnvelopeReader();
  EnvelopeReader(const EnvelopeReader&) = delete;
  EnvelopeReader& operator=(const EnvelopeReader&) = delete;

  // Reads `payload` into `envelope`: a blank payload or a JSON null yields no envelope (false);
  // text before the first "{" is dropped. Throws JsonFormatError.
  bool Read(std::string_view payload, EnvelopeView& envelope);

 private:
  class Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace vantrel::relay
