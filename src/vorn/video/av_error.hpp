#pragma once
#include <string>

namespace vorn {

// FFmpeg's readable text for one of its error codes.
std::string AvError(int code);

}  // namespace vorn
