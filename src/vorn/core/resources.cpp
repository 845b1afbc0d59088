#include "vorn/core/resources.hpp"

#include <fstream>
#include <sstream>

namespace vorn {

std::optional<std::filesystem::path> Resources::Find(
    std::string_view path, std::initializer_list<std::string_view> extensions) const {
  // A resource path never climbs out of its root.
  const std::filesystem::path relative(path);
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  for (const auto& root : roots_) {
    for (std::string_view ext : extensions) {
      std::filesystem::path candidate = root / relative;
      candidate += std::string(ext);
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
  return LoadText(path, {".json", ".txt", ".bytes"});
}

std::optional<std::string> Resources::LoadText(std::string_view path,
                                               std::initializer_list<std::string_view> extensions) const {
  const auto file = Find(path, extensions);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace vorn
