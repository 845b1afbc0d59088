#include "vorn/render/shader_declaration.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "vorn/core/plain_text.hpp"

namespace vorn {

namespace {

// The next word (letters, digits, underscore) or single other character; empty at the end.
std::string_view NextToken(std::string_view& s) {
  s = TrimAsciiWhiteSpace(s);
  if (s.empty()) return {};
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; };
  size_t n = 1;
  if (isWord(s[0]))
    while (n < s.size() && isWord(s[n])) ++n;
  const std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

std::optional<float> Number(std::string_view text) {
  text = TrimAsciiWhiteSpace(text);
  if (!text.empty() && (text.back() == 'f' || text.back() == 'F')) text.remove_suffix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "0.5", "vec4(1.0)" or "vec4(0.0, 0.0, 1.0, 1.0)"; a single value fills every component.
std::optional<Vector4> Initialiser(std::string_view text, int components) {
  text = TrimAsciiWhiteSpace(text);
  if (components == 1) {
    if (text == "true") return Vector4(1, 0, 0, 0);
    if (text == "false") return Vector4(0);
    const auto n = Number(text);
    return n ? std::optional(Vector4(*n, 0, 0, 0)) : std::nullopt;
  }
  const auto open = text.find('(');
  if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
  std::string_view args = text.substr(open + 1, text.size() - open - 2);
  std::vector<float> values;
  while (!args.empty()) {
    const auto comma = args.find(',');
    const auto n = Number(args.substr(0, comma));
    if (!n) return std::nullopt;
    values.push_back(*n);
    args = comma == std::string_view::npos ? std::string_view() : args.substr(comma + 1);
  }
  if (values.size() != 1 && values.size() != static_cast<size_t>(components)) return std::nullopt;
  Vector4 v(0);
  for (int i = 0; i < components; ++i) v[i] = values.size() == 1 ? values[0] : values[static_cast<size_t>(i)];
  return v;
}

struct UniformType {
  ShaderPropertyType type;
  int components;  // 0 for textures
};

std::optional<UniformType> PropertyType(std::string_view glslType, std::string_view name) {
  if (glslType == "float") return UniformType{ShaderPropertyType::Float, 1};
  if (glslType == "int" || glslType == "bool") return UniformType{ShaderPropertyType::Int, 1};
  if (glslType == "sampler2D") return UniformType{ShaderPropertyType::Texture, 0};
  if (glslType == "vec2" || glslType == "vec3" || glslType == "vec4") {
    const int components = glslType[3] - '0';
    const bool color = components == 4 && name.ends_with("Color");
    return UniformType{color ? ShaderPropertyType::Color : ShaderPropertyType::Vector, components};
  }
  return std::nullopt;
}

}  // namespace

ShaderDeclaration ReadShaderDeclaration(std::string_view source) {
  ShaderDeclaration declaration;
  int lineNumber = 0;
  while (!source.empty()) {
    const auto end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    ++lineNumber;
    line = TrimAsciiWhiteSpace(line.substr(0, line.find("//")));
    auto fail = [&](std::string_view what) {
      return std::invalid_argument("line " + std::to_string(lineNumber) + ": " + std::string(what));
    };

    std::string_view rest = line;
    const std::string_view first = NextToken(rest);
    if (first == "#") {
      if (NextToken(rest) != "pragma" || NextToken(rest) != "vorn" || NextToken(rest) != "blend") continue;
      if (NextToken(rest) != "off") declaration.renderQueue = RenderQueue::Transparent;
      continue;
    }
    if (first != "uniform") continue;
    const std::string_view glslType = NextToken(rest);
    const std::string_view name = NextToken(rest);
    if (glslType.empty() || name.empty()) throw fail("a uniform without a type and a name");
    if (name.starts_with("vorn_")) continue;
    const auto type = PropertyType(glslType, name);
    if (!type) continue;  // matrices and other renderer-only uniforms are not material properties
    const auto semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) throw fail("uniform " + std::string(name) + " does not end on its line");
    std::string_view tail = TrimAsciiWhiteSpace(rest.substr(0, semicolon));
    ShaderProperty property{std::string(name), type->type, Vector4(0)};
    if (!tail.empty()) {
      if (tail[0] != '=' || type->components == 0) throw fail("unreadable declaration of uniform " + std::string(name));
      const auto value = Initialiser(tail.substr(1), type->components);
      if (!value) throw fail("unreadable default of uniform " + std::string(name));
      property.defaultValue = *value;
    }
    declaration.properties.push_back(std::move(property));
  }
  return declaration;
}

}  // namespace vorn
