#pragma once
// Small movies for the report's tests, made by ffmpeg: two colour fields, red then blue,
// stacked (`stack` "vstack") or side by side ("hstack"), each w x h, one second long.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vantrel::report::testing {

inline void MakeMovie(const std::filesystem::path& file, const char* stack, int w, int h) {
  std::filesystem::create_directories(file.parent_path());
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=red:size=" + size +
                              ":duration=1 -f lavfi -i color=blue:size=" + size + ":duration=1 -filter_complex '[0][1]" +
                              stack + "' -pix_fmt yuv420p " + file.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace vantrel::report::testing
