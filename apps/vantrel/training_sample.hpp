#pragma once
// The training scene plays the movie of the host's "pico_movie" preferences, by default from
// the host's default device path; a run puts the bundled 360 sample there when the training
// will play that path and nothing is there, so a plain `vantrel run training` has a movie.
#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::app {

// The address the training will read from the data directory's preferences: "path", or the
// default device path when it is not set; none when "path" is stored as another type (the
// training's read of it fails).
std::optional<std::string> TrainingMovieUrl(const std::filesystem::path& dataDirectory);

// --projection FORMAT: stores it as "projection:" + that address, the format the training asks
// for that movie. Returns the address, or throws std::runtime_error saying why it cannot.
std::string WriteTrainingProjection(const std::filesystem::path& dataDirectory, const std::string& format);

// Copies the sample into the data directory's mapping of the default device path when the
// training will play that path and nothing is there. Returns a line for the person running it,
// or an empty one when nothing needed doing.
std::string InstallTrainingSample(const std::filesystem::path& dataDirectory, const std::string& packageName);

}  // namespace vantrel::app
