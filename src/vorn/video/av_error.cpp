#include "vorn/video/av_error.hpp"

extern "C" {
#include <libavutil/error.h>
}

namespace vorn {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace vorn
