#pragma once
// The session's main movie opened with FFmpeg: its frame size, and its first picture (one eye
// of a stereo movie) scaled for the gaze heat-map. Sources are local files only ("file:"
// addresses and paths); nothing is fetched from a network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::report {

struct MoviePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3, row by row from the top
};

// `source`: a file path or a file:// address. The pixel size of its video, as the player
// reports it; absent when it cannot be opened or has no video.
std::optional<std::pair<int, int>> MovieFrameSize(const std::string& source);

// The first picture at width x height. `format` (a movie format) picks the eye: the left half
// of a side-by-side frame, the top half of a top-and-bottom one, else the whole frame.
std::optional<MoviePicture> DecodeMoviePicture(const std::string& source, std::string_view format, int width, int height);

}  // namespace vantrel::report
