#pragma once
// Resources are found by a path without extension ("PicoUiCatalog",
// "Fonts/NotoSansArabic-Regular", "Breathing/InhaleEn") under the resource roots, searched in
// order: the repository's assets first, then the ones the set-up step generates.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class Resources {
 public:
  explicit Resources(std::vector<std::filesystem::path> roots = {}) : roots_(std::move(roots)) {}

  void AddRoot(std::filesystem::path root) { roots_.push_back(std::move(root)); }
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

  // The first existing file `path` + one of `extensions` (each with its dot); absent if none.
  std::optional<std::filesystem::path> Find(std::string_view path,
                                            std::initializer_list<std::string_view> extensions) const;
  // A text resource (.json, .txt, .bytes), read whole; absent when missing or unreadable.
  std::optional<std::string> LoadText(std::string_view path) const;
  // The same for a resource with one of `extensions` (each with its dot).
  std::optional<std::string> LoadText(std::string_view path, std::initializer_list<std::string_view> extensions) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace vorn
