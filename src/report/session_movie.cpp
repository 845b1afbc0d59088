#include "report/session_movie.hpp"

#include <variant>
#include <vector>

#include "desktop/host/shared_prefs_file.hpp"
#include "movie/movie_format.hpp"
#include "report/movie_picture.hpp"
#include "telemetry/telemetry_hash.hpp"

namespace vantrel::report {
namespace {

// Device addresses under which the desktop host finds `relative` (a path below the data
// directory).
std::vector<std::string> Addresses(const std::filesystem::path& relative, const std::string& package) {
  const std::string rel = relative.generic_string();
  std::vector<std::string> out;
  if (rel.starts_with("sdcard/")) {
    const std::string tail = rel.substr(7);
    for (const char* root : {"/sdcard/", "/storage/emulated/0/", "/storage/self/primary/"}) {
      out.push_back(root + tail);
      out.push_back(std::string("file://") + root + tail);
    }
  } else if (rel.starts_with("files/") && !package.empty()) {
    const std::string tail = rel.substr(6);
    out.push_back("/data/user/0/" + package + "/files/" + tail);
    out.push_back("/data/data/" + package + "/files/" + tail);
  }
  return out;
}

void FindInDataDirectory(const std::filesystem::path& dataDirectory, const std::string& package,
                         const std::string& mainHash, SessionMovie& movie) {
  std::error_code ec;
  for (const char* part : {"sdcard", "files"}) {
    for (auto it = std::filesystem::recursive_directory_iterator(dataDirectory / part, ec);
         !ec && it != std::filesystem::end(it); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      for (const std::string& address : Addresses(it->path().lexically_relative(dataDirectory), package)) {
        if (TelemetryHash(address) != mainHash) continue;
        movie.address = address;
        movie.source = std::filesystem::absolute(it->path()).string();
        return;
      }
    }
  }
}

// The movie preference's address, when it is the one the telemetry names. A file:// address is
// read where it points; anything else the data directory would have held.
void FindInPreference(const std::filesystem::path& dataDirectory, const std::string& mainHash, SessionMovie& movie) {
  const auto prefs = desktop::ReadSharedPrefsFile(dataDirectory / "shared_prefs" / "pico_movie.xml");
  const auto path = prefs.values.find("path");
  if (path == prefs.values.end()) return;
  const auto* address = std::get_if<std::string>(&path->second);
  if (!address || TelemetryHash(*address) != mainHash) return;
  movie.address = *address;
  if (address->starts_with("file://")) movie.source = *address;
}

// One of the formats a session can ask for by name ("auto" and anything else is inferred).
bool IsFormat(const std::string& requested) {
  // Resolve returns a valid request as it is, and infers "flat" for anything else from nothing.
  return !requested.empty() && PicoMovieFormat::Resolve("", 0, 0, requested) == requested;
}

}  // namespace

SessionMovie FindSessionMovie(const std::filesystem::path& dataDirectory, const std::string& package,
                              const std::string& mainHash, const std::string& requested) {
  SessionMovie movie;
  movie.requested = requested;
  if (!mainHash.empty()) {
    FindInDataDirectory(dataDirectory, package, mainHash, movie);
    if (movie.address.empty()) FindInPreference(dataDirectory, mainHash, movie);
  }
  if (!movie.source.empty())
    if (const auto size = MovieFrameSize(movie.source)) std::tie(movie.width, movie.height) = *size;
  if (!movie.address.empty() || IsFormat(requested))
    movie.format = PicoMovieFormat::Resolve(movie.address, movie.width, movie.height, requested);
  return movie;
}

}  // namespace vantrel::report
