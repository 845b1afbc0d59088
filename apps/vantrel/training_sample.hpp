#pragma once
// The training scene plays the host's movie from its default device path; a run puts the
// bundled 360 sample there unless something is already there, so a plain `vantrel run
// training` has a movie.
#include <filesystem>
#include <string>

namespace vantrel::app {

// Copies the sample into the data directory's mapping of the default device path. Returns a
// line for the person running it, or an empty one when nothing needed doing.
std::string InstallTrainingSample(const std::filesystem::path& dataDirectory, const std::string& packageName);

}  // namespace vantrel::app
