#pragma once
// A picture of the session's main movie, behind the gaze heat-map. Telemetry names the movie
// only by a hash of its address (mainHash), so the data directory's files are tried under the
// device addresses that map to them (/sdcard/..., /storage/emulated/0/..., the app's files
// directory) until one hashes the same. The first decoded picture (one eye of a stereo movie)
// is scaled to the heat-map's size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::report {

struct MoviePicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3, row by row from the top
  std::string address;            // the device address it was found under
};

// `layout`: "_sbs" or "_tb" (from the movie format asked for) picks the left eye; empty: one
// picture, except that a square frame is taken for top and bottom. Absent when no file matches
// or it cannot be decoded.
std::optional<MoviePicture> FindMoviePicture(const std::filesystem::path& dataDirectory, const std::string& package,
                                             const std::string& mainHash, const std::string& layout, int width,
                                             int height);

// The same for one file, for a known address.
std::optional<MoviePicture> DecodeMoviePicture(const std::filesystem::path& file, const std::string& layout, int width,
                                               int height);

}  // namespace vantrel::report
