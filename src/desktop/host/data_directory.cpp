#include "desktop/host/data_directory.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace desktop {
namespace {

// Makes what is missing of `path`, each directory it creates private to the user. One that is
// already there keeps its permissions: it may be a folder shared with a research group.
void MakePrivateDirectories(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return;
  if (path.has_parent_path() && path.parent_path() != path) MakePrivateDirectories(path.parent_path());
  if (::mkdir(path.c_str(), 0700) == 0) return;
  const int error = errno;
  if (error != EEXIST || !std::filesystem::is_directory(path, ec))
    throw std::filesystem::filesystem_error("cannot create the directory", path,
                                            std::error_code(error == EEXIST ? ENOTDIR : error, std::generic_category()));
}

// The most symbolic links followed for one path, as the kernel allows (MAXSYMLINKS).
constexpr int kMostLinks = 40;

// Where the absolute `path` really leads: every symbolic link on the way followed, also one
// whose target does not exist yet (writing through it would create that target). Empty for a
// loop of links.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> ahead(path.begin(), path.end());  // the parts still to walk, in reverse
  std::reverse(ahead.begin(), ahead.end());
  std::filesystem::path walked = path.root_path();
  int links = 0;
  while (!ahead.empty()) {
    const std::filesystem::path part = std::move(ahead.back());
    ahead.pop_back();
    if (part.empty() || part == "." || part == path.root_path() || part == "/") continue;
    if (part == "..") {
      walked = walked.parent_path();
      continue;
    }
    std::filesystem::path next = walked / part;
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(next, ec))) {
      walked = std::move(next);
      continue;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(next, ec);
    if (ec || ++links > kMostLinks) return {};
    // The link's target takes its place, walked from the root or from where the link is.
    if (target.is_absolute()) walked = target.root_path();
    for (auto it = std::make_reverse_iterator(target.end()); it != std::make_reverse_iterator(target.begin()); ++it)
      ahead.push_back(*it);
  }
  return walked;
}

// Whether `path` is `root` or lies under it (both as FollowLinks gives them).
bool Within(const std::filesystem::path& path, const std::filesystem::path& root) {
  if (path.empty() || root.empty()) return false;
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

class DataDirectoryStorage final : public android::DeviceStorage {
 public:
  DataDirectoryStorage(const DataDirectory& directory, const std::string& packageName)
      : privatePath_("/data/user/0/" + packageName + "/files"),
        realRoot_(FollowLinks(std::filesystem::absolute(directory.root()))) {
    // Longest prefixes first is not needed: no prefix here is a prefix of another.
    areas_ = {{"/sdcard", directory.sharedStorage()},
              {"/storage/emulated/0", directory.sharedStorage()},
              {"/storage/self/primary", directory.sharedStorage()},
              {privatePath_, directory.privateFiles()},
              {"/data/data/" + packageName + "/files", directory.privateFiles()}};
  }

  std::filesystem::path Resolve(std::string_view devicePath) const override {
    const std::filesystem::path path(devicePath);
    if (!path.is_absolute()) Refuse(devicePath, "is not an absolute path");
    for (const auto& part : path)
      if (part == "..") Refuse(devicePath, "climbs with \"..\"");
    for (const auto& [prefix, target] : areas_) {
      const std::string_view rest = devicePath.substr(std::min(prefix.size(), devicePath.size()));
      if (!devicePath.starts_with(prefix) || (!rest.empty() && rest.front() != '/')) continue;
      std::filesystem::path mapped = target;
      for (const auto& part : std::filesystem::path(rest).relative_path()) mapped /= part;
      // A symbolic link inside the data directory must not lead out of it.
      if (!Within(FollowLinks(std::filesystem::absolute(mapped)), realRoot_))
        Refuse(devicePath, "leads out of the data directory through a symbolic link");
      return mapped;
    }
    Refuse(devicePath, "is outside the device storage (shared storage and the private data directory)");
  }

  std::string persistentDataPath() const override { return privatePath_; }

 private:
  [[noreturn]] static void Refuse(std::string_view devicePath, const char* why) {
    throw android::DevicePathError("device path \"" + std::string(devicePath) + "\" " + why);
  }

  std::string privatePath_;
  std::filesystem::path realRoot_;  // the data directory with its own links followed
  std::vector<std::pair<std::string, std::filesystem::path>> areas_;
};

}  // namespace

DataDirectory::DataDirectory(std::filesystem::path root) : root_(std::move(root)) {
  for (const auto& path : {root_, sharedPrefs(), telemetry(), sharedStorage(), privateFiles()}) MakePrivateDirectories(path);
}

std::filesystem::path DataDirectory::DefaultRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantrel";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "vantrel";
}

std::unique_ptr<android::DeviceStorage> CreateDataDirectoryStorage(const DataDirectory& directory,
                                                                   const std::string& packageName) {
  return std::make_unique<DataDirectoryStorage>(directory, packageName);
}

}  // namespace desktop
