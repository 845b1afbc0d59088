#pragma once
#include <boost/describe/enum.hpp>

namespace vantrel::quest::signals {

// Where samples come from; the pipeline weights the inputs differently for each.
enum class SignalInputMode { Simulator = 0, Socket = 1, ExistingHeadsetLive = 2 };
BOOST_DESCRIBE_ENUM(SignalInputMode, Simulator, Socket, ExistingHeadsetLive)

}  // namespace vantrel::quest::signals
