#pragma once
// The session's main movie and the format the training showed it in. Telemetry names the movie
// only by a hash of the address the player was given (mainHash) and gives the format asked for
// (often "auto"); the training resolved the format from the address, the movie's frame size
// and that request. Here the address is found again among what the data directory holds: its
// files under the device addresses that map to them (/sdcard/..., /storage/emulated/0/...,
// the app's files directory), and the address its movie preference names (a file:// address
// may lie outside the directory). The format is then resolved as the training does.
#include <filesystem>
#include <string>

namespace vantrel::report {

struct SessionMovie {
  std::string requested;  // the format asked for
  std::string address;    // the address the player was given; empty when none hashes the same
  std::string source;     // where this machine reads it (a file or a file:// address); empty when nowhere
  int width = 0;          // its frame, when it could be opened
  int height = 0;
  // As the training resolved it; empty when neither the movie nor a valid request is known.
  std::string format;
};

SessionMovie FindSessionMovie(const std::filesystem::path& dataDirectory, const std::string& package,
                              const std::string& mainHash, const std::string& requested);

}  // namespace vantrel::report
