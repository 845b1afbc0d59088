#include "vorn/scene_file/field_binding.hpp"

#include <cmath>

#include "vorn/core/json_writer.hpp"
#include "vorn/render/shader.hpp"

namespace vorn::field_binding {

std::string PointerSegment(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string_view KindOf(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: return "a number";
    case boost::json::kind::string: return "a string";
    case boost::json::kind::array: return "an array";
    case boost::json::kind::object: return "an object";
  }
  return "a value";
}

void Fail(const boost::json::value& value, std::string_view expected) {
  throw FieldBindingError("", "expected " + std::string(expected) + ", found " + std::string(KindOf(value)));
}

namespace {

double Number(const boost::json::value& value) {
  if (value.is_double()) return value.get_double();
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  if (value.is_uint64()) return static_cast<double>(value.get_uint64());
  Fail(value, "a number");
}

// Fills `count` floats from an array of exactly that many numbers (or `optionalLast` fewer).
void Numbers(float* out, std::size_t count, const boost::json::value& value, std::size_t minimum,
             std::string_view expected) {
  if (!value.is_array()) Fail(value, expected);
  const auto& array = value.get_array();
  if (array.size() < minimum || array.size() > count)
    throw FieldBindingError("", "expected " + std::string(expected) + ", found " + std::to_string(array.size()) +
                                    " items");
  for (std::size_t i = 0; i < array.size(); ++i) {
    try {
      out[i] = static_cast<float>(Number(array[i]));
    } catch (const FieldBindingError& e) {
      throw FieldBindingError("/" + std::to_string(i), e.what());
    }
  }
}

}  // namespace

void Bind(bool& out, const boost::json::value& value, const ReferenceResolver&) {
  if (!value.is_bool()) Fail(value, "a boolean");
  out = value.get_bool();
}

void Bind(float& out, const boost::json::value& value, const ReferenceResolver&) {
  out = static_cast<float>(Number(value));
}

void Bind(double& out, const boost::json::value& value, const ReferenceResolver&) { out = Number(value); }

void Bind(std::string& out, const boost::json::value& value, const ReferenceResolver&) {
  if (!value.is_string()) Fail(value, "a string");
  out = value.get_string();
}

void Bind(Vector2& out, const boost::json::value& value, const ReferenceResolver&) {
  Numbers(&out.x, 2, value, 2, "2 numbers");
}

void Bind(Vector3& out, const boost::json::value& value, const ReferenceResolver&) {
  Numbers(&out.x, 3, value, 3, "3 numbers");
}

void Bind(Vector4& out, const boost::json::value& value, const ReferenceResolver&) {
  Numbers(&out.x, 4, value, 4, "4 numbers");
}

void Bind(Color& out, const boost::json::value& value, const ReferenceResolver&) {
  float rgba[4] = {0, 0, 0, 1};
  Numbers(rgba, 4, value, 3, "a colour [r, g, b] or [r, g, b, a]");
  out = {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::int64_t BindInteger(const boost::json::value& value, std::int64_t lo, std::uint64_t hi) {
  const auto outOfRange = [&] {
    throw FieldBindingError("", "integer " + JsonText(value) + " out of range [" + std::to_string(lo) +
                                    ", " + std::to_string(hi) + "]");
  };
  if (value.is_int64()) {
    const std::int64_t v = value.get_int64();
    if (v < lo || (v > 0 && static_cast<std::uint64_t>(v) > hi)) outOfRange();
    return v;
  }
  if (value.is_uint64()) {
    if (value.get_uint64() > hi) outOfRange();
    return static_cast<std::int64_t>(value.get_uint64());
  }
  if (value.is_double()) {
    const double d = value.get_double();
    if (std::trunc(d) != d) throw FieldBindingError("", "expected an integer, found " + JsonText(value));
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) outOfRange();
    return static_cast<std::int64_t>(d);
  }
  Fail(value, "an integer");
}

void Bind(Handle<Node>& out, const boost::json::value& value, const ReferenceResolver& resolver) {
  if (value.is_null()) {
    out.reset();
    return;
  }
  if (!value.is_string()) Fail(value, "a node path");
  const std::string_view path = value.get_string();
  Node* node = resolver.ResolveNode(path);
  if (!node) throw FieldBindingError("", "dangling reference \"" + std::string(path) + "\": no such node in this file");
  out = node;
}

void Bind(Handle<Shader>& out, const boost::json::value& value, const ReferenceResolver& resolver) {
  if (value.is_null()) {
    out.reset();
    return;
  }
  if (!value.is_string()) Fail(value, "a shader name");
  const std::string_view name = value.get_string();
  Shader* shader = resolver.ResolveShader(name);
  if (!shader)
    throw FieldBindingError("", "unknown shader \"" + std::string(name) + "\" (built in, a shaders/ resource, or registered under \"shaders\")");
  out = shader;
}

Component* BindComponentReference(const boost::json::value& value, const ReferenceResolver& resolver,
                                  const std::function<Component*(Node&)>& ofWantedType,
                                  const std::function<bool(Component&)>& isWanted) {
  if (value.is_null()) return nullptr;
  if (!value.is_string()) Fail(value, "a component reference");
  const std::string_view reference = value.get_string();
  const std::string quoted = "\"" + std::string(reference) + "\"";
  if (reference.find('#') != std::string_view::npos) {
    Component* component = resolver.ResolveComponent(reference);
    if (!component) throw FieldBindingError("", "dangling reference " + quoted + ": no such component in this file");
    if (!isWanted(*component)) throw FieldBindingError("", "reference " + quoted + " is not of the field's type");
    return component;
  }
  Node* node = resolver.ResolveNode(reference);
  if (!node) throw FieldBindingError("", "dangling reference " + quoted + ": no such node in this file");
  Component* component = ofWantedType(*node);
  if (!component) throw FieldBindingError("", "dangling reference " + quoted + ": the node has no component of the field's type");
  return component;
}

}  // namespace vorn::field_binding
