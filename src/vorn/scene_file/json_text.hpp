#pragma once
// JSON files written by people (scene files, input scripts): comments and trailing commas are
// allowed, and a syntax error says where it is.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/json.hpp>

namespace vorn {

class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(std::string place, std::string problem)
      : std::runtime_error(place + ": " + problem), place_(std::move(place)), problem_(std::move(problem)) {}
  const std::string& place() const { return place_; }  // "line 3, column 7"
  const std::string& problem() const { return problem_; }

 private:
  std::string place_;
  std::string problem_;
};

boost::json::value ParseJsonText(std::string_view text);

// The first key of `object` that is not in `allowed`, with the message
// 'unknown key "k" (keys: a, b)'; absent when every key is allowed.
struct UnknownKey {
  std::string key;
  std::string message;
};
std::optional<UnknownKey> FindUnknownKey(const boost::json::object& object,
                                         std::initializer_list<std::string_view> allowed);
// The whole file, or absent when it cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

}  // namespace vorn
