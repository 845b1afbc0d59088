#pragma once
// Where every command finds resources: the repository's assets, then those the set-up step
// derives from Debian packages.
#include <filesystem>
#include <vector>

namespace vantrel::app {

inline std::vector<std::filesystem::path> ResourceRoots() {
  const std::filesystem::path source = VANTREL_SOURCE_DIR;
  return {source / "assets", source / "build" / "assets"};
}

}  // namespace vantrel::app
