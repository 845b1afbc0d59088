#pragma once
// Reads relay messages into envelope records with Boost.JSON's event parser: strict JSON, no
// document tree, and the storage of a reused envelope kept from message to message, so a
// steady stream of messages allocates nothing here.
//
// Text members take a JSON string's text, or the literal text of a bare number or boolean
// ("97.50" stays "97.50"); arrays, objects and null read as absent. Unknown members are
// checked and ignored. Member names are matched exactly; for a repeated name the last wins.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "relay/records.hpp"

namespace vantrel::relay {

// A message that is not well-formed JSON, or whose shape cannot be an envelope ("values" that
// is not an array, ...). what() says what and at which byte of the message.
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static constexpr std::string_view kKind = "JsonFormatError";
};

class EnvelopeReader {
 public:
  EnvelopeReader();
  ~EnvelopeReader();
  EnvelopeReader(const EnvelopeReader&) = delete;
  EnvelopeReader& operator=(const EnvelopeReader&) = delete;

  // Reads `payload` into `envelope`: a blank payload or a JSON null yields no envelope (false);
  // text before the first "{" is dropped. Throws JsonFormatError.
  bool Read(std::string_view payload, VantrelVornWebSocketEnvelope& envelope);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace vantrel::relay
