#include "desktop/host/shared_prefs_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <pugixml.hpp>

#include "desktop/private_file.hpp"
#include "vorn/core/markup_text.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace desktop {
namespace {

using vorn::AppendEscapedMarkup;

void AppendNamed(std::string& out, std::string_view element, std::string_view name) {
  out += "    <";
  out += element;
  out += " name=\"";
  AppendEscapedMarkup(out, name);
  out += '"';
}

void AppendValueElement(std::string& out, std::string_view element, std::string_view name, std::string_view value) {
  AppendNamed(out, element, name);
  out += " value=\"";
  AppendEscapedMarkup(out, value);
  out += "\" />\n";
}

struct Appender {
  std::string& out;
  const std::string& name;
  void operator()(bool v) const { AppendValueElement(out, "boolean", name, v ? "true" : "false"); }
  void operator()(std::int32_t v) const { AppendValueElement(out, "int", name, std::to_string(v)); }
  void operator()(std::int64_t v) const { AppendValueElement(out, "long", name, std::to_string(v)); }
  void operator()(float v) const { AppendValueElement(out, "float", name, JavaFloatToString(v)); }
  void operator()(const std::string& v) const {
    AppendNamed(out, "string", name);
    out += '>';
    AppendEscapedMarkup(out, v);
    out += "</string>\n";
  }
  void operator()(const PreferenceSet& items) const {
    AppendNamed(out, "set", name);
    if (items.empty()) {
      out += " />\n";
      return;
    }
    out += ">\n";
    for (const auto& item : items) {
      out += "        <string>";
      AppendEscapedMarkup(out, item);
      out += "</string>\n";
    }
    out += "    </set>\n";
  }
  void operator()(PreferenceNull) const {
    AppendNamed(out, "null", name);
    out += " />\n";
  }
};

template <class T>
bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseJavaFloat(const std::string& text, float& out) {
  if (text == "NaN") out = std::nanf("");
  else if (text == "Infinity") out = INFINITY;
  else if (text == "-Infinity") out = -INFINITY;
  else return ParseNumber(text.c_str(), out);
  return true;
}

}  // namespace

std::string JavaFloatToString(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits, then laid out as Java does: plain between 10^-3 and 10^7,
  // otherwise d.ddddE<n>; always at least one digit after the point.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string scientific(buffer, result.ptr);
  std::string sign;
  if (scientific[0] == '-') {
    sign = "-";
    scientific.erase(0, 1);
  }
  const auto e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(scientific.substr(e + 1));
  const float magnitude = std::fabs(value);
  if (magnitude >= 1e-3f && magnitude < 1e7f) {
    std::string whole, fraction;
    if (exponent >= 0) {
      if (digits.size() <= static_cast<std::size_t>(exponent)) digits.append(exponent + 1 - digits.size(), '0');
      whole = digits.substr(0, exponent + 1);
      fraction = digits.substr(exponent + 1);
    } else {
      whole = "0";
      fraction = std::string(-exponent - 1, '0') + digits;
    }
    if (fraction.empty()) fraction = "0";
    return sign + whole + "." + fraction;
  }
  std::string fraction = digits.substr(1);
  if (fraction.empty()) fraction = "0";
  return sign + digits.substr(0, 1) + "." + fraction + "E" + std::to_string(exponent);
}

const char* PreferenceElementName(const PreferenceValue& value) {
  static constexpr const char* kNames[] = {"boolean", "int", "long", "float", "string", "set", "null"};
  static_assert(std::size(kNames) == std::variant_size_v<PreferenceValue>);
  return kNames[value.index()];
}

std::string FormatSharedPrefs(const PreferenceMap& values) {
  std::string out = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";
  if (values.empty()) return out + "<map />\n";
  out += "<map>\n";
  for (const auto& [name, value] : values) std::visit(Appender{out, name}, value);
  out += "</map>\n";
  return out;
}

SharedPrefsRead ParseSharedPrefs(const std::string& text) {
  SharedPrefsRead read;
  pugi::xml_document document;
  // Whitespace-only text is kept where it is an element's whole content: a string value of spaces.
  const pugi::xml_parse_result parsed = document.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!parsed) {
    read.problem = std::string("not well-formed XML at byte ") + std::to_string(parsed.offset) + ": " + parsed.description();
    return read;
  }
  int elements = 0;
  for (pugi::xml_node node : document.children()) elements += node.type() == pugi::node_element;
  const pugi::xml_node map = document.child("map");
  if (!map || elements != 1) {
    read.problem = "the document is not one <map> element";
    return read;
  }
  auto fail = [&](const pugi::xml_node& node, const std::string& why) {
    read.values.clear();
    read.problem = "<" + std::string(node.name()) + " name=\"" + node.attribute("name").value() + "\">: " + why;
  };
  for (pugi::xml_node node : map.children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string element = node.name();
    const pugi::xml_attribute nameAttribute = node.attribute("name");
    if (!nameAttribute) {
      fail(node, "no name attribute");
      return read;
    }
    const std::string name = nameAttribute.value();
    const char* value = node.attribute("value").value();
    PreferenceValue parsedValue;
    if (element == "string") {
      parsedValue = std::string(node.text().get());
    } else if (element == "boolean") {
      if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0) {
        fail(node, "value is not true or false");
        return read;
      }
      parsedValue = std::strcmp(value, "true") == 0;
    } else if (element == "int") {
      std::int32_t v = 0;
      if (!ParseNumber(value, v)) {
        fail(node, "value is not a 32-bit integer");
        return read;
      }
      parsedValue = v;
    } else if (element == "long") {
      std::int64_t v = 0;
      if (!ParseNumber(value, v)) {
        fail(node, "value is not a 64-bit integer");
        return read;
      }
      parsedValue = v;
    } else if (element == "float") {
      float v = 0;
      if (!ParseJavaFloat(value, v)) {
        fail(node, "value is not a float");
        return read;
      }
      parsedValue = v;
    } else if (element == "set") {
      PreferenceSet items;
      for (pugi::xml_node item : node.children("string")) items.emplace_back(item.text().get());
      parsedValue = std::move(items);
    } else if (element == "null") {
      parsedValue = PreferenceNull{};
    } else {
      fail(node, "unknown element");
      return read;
    }
    read.values.insert_or_assign(name, std::move(parsedValue));
  }
  return read;
}

SharedPrefsRead ReadSharedPrefsFile(const std::filesystem::path& file) {
  std::filesystem::path backup = file;
  backup += ".bak";
  std::error_code ec;
  if (std::filesystem::exists(backup, ec)) std::filesystem::rename(backup, file, ec);
  if (!std::filesystem::exists(file, ec)) return {};
  const auto text = vorn::ReadTextFile(file);
  if (!text) return {{}, "cannot read the file"};
  return ParseSharedPrefs(*text);
}

bool WriteSharedPrefsFile(const std::filesystem::path& file, const PreferenceMap& values, std::string* error) {
  const std::string text = FormatSharedPrefs(values);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  const auto failed = [&](const char* step) {
    if (error) *error = std::string(step) + " " + temporary.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  };
  const int fd = OpenPrivateFile(temporary, OpenMode::Truncate);
  if (fd < 0) return failed("cannot create");
  if (!WriteFully(fd, text)) {
    ::close(fd);
    return failed("cannot write");
  }
  // On disk before it replaces the old file, so a crash leaves one whole file or the other.
  if (::fsync(fd) != 0) {
    ::close(fd);
    return failed("cannot sync");
  }
  if (::close(fd) != 0) return failed("cannot close");
  if (::rename(temporary.c_str(), file.c_str()) != 0) return failed("cannot rename");
  return true;
}

}  // namespace desktop
