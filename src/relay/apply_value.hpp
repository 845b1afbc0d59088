#pragma once
// Applying one value record to the snapshot, for a record that owns its texts
// (VantrelVornWebSocketValue) or one that views a message in the reader's buffers (ValueView).
#include <cstdint>
#include <optional>

#include "relay/envelope_reader.hpp"
#include "relay/records.hpp"

namespace vantrel::relay {

template <class Value>
std::optional<VantrelVornRawSample> ApplyValueRecord(VantrelVornWebSocketSnapshot& snapshot, const Value& value,
                                                     std::int64_t nowMs, bool captureGraphHistory);

}  // namespace vantrel::relay
