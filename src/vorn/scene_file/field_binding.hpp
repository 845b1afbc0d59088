#pragma once
// Binds a scene file's settings object to a component's described public fields by name.
//
// Values in the file: bool; integers (range-checked); float and double (any number); string;
// Vector2/3/4 as arrays of 2/3/4 numbers; Color as [r, g, b] or [r, g, b, a]; described enums
// by their enumerator name; std::vector as an array; described structs as objects (bound the
// same way, field by field); Handle<Node> as a node path of the same file ("Parent/Child");
// Handle<SomeComponent> as a node path (the node's component of that type) or
// "node path#TypeName" (the component registered under that name there); Handle<Shader> as
// the name of a registered shader. null leaves a reference empty. Anything else is an error
// naming the field.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"

namespace vorn {

class Shader;

// A setting that does not fit its field. `pointer` is the JSON pointer of the offending value
// inside the settings object ("/Port", "/Colors/2").
class FieldBindingError : public std::runtime_error {
 public:
  FieldBindingError(std::string pointer, const std::string& message)
      : std::runtime_error(message), pointer_(std::move(pointer)) {}
  const std::string& pointer() const { return pointer_; }

 private:
  std::string pointer_;
};

// Resolves references written in a scene file to objects built from the same file.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // Null when the file has no node of that path.
  virtual Node* ResolveNode(std::string_view path) const = 0;
  // A reference "node path#TypeName"; null when the file has no such component.
  virtual Component* ResolveComponent(std::string_view reference) const = 0;
  // A shader registered with the engine; null when there is none of that name (or no engine).
  virtual Shader* ResolveShader(std::string_view /*name*/) const { return nullptr; }
};

using FieldBinder = std::function<void(Component&, const boost::json::object& settings, const ReferenceResolver&)>;

namespace field_binding {

// JSON pointer segment for a key ("~" and "/" escaped).
std::string PointerSegment(std::string_view key);
// "a number", "a string", ... for messages.
std::string_view KindOf(const boost::json::value& value);
[[noreturn]] void Fail(const boost::json::value& value, std::string_view expected);

void Bind(bool& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(float& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(double& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(std::string& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(Vector2& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(Vector3& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(Vector4& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(Color& out, const boost::json::value& value, const ReferenceResolver&);
void Bind(Handle<Node>& out, const boost::json::value& value, const ReferenceResolver& resolver);
void Bind(Handle<Shader>& out, const boost::json::value& value, const ReferenceResolver& resolver);
// The integer as int64 when it is one and lies in [lo, hi].
std::int64_t BindInteger(const boost::json::value& value, std::int64_t lo, std::uint64_t hi);
// The component a reference names, of the wanted type (checked by `isWanted`), or an error.
Component* BindComponentReference(const boost::json::value& value, const ReferenceResolver& resolver,
                                  const std::function<Component*(Node&)>& ofWantedType,
                                  const std::function<bool(Component&)>& isWanted);

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
void Bind(T& out, const boost::json::value& value, const ReferenceResolver&) {
  constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  constexpr auto hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
    if (value.is_uint64()) {
      out = static_cast<T>(value.as_uint64());
      return;
    }
  }
  out = static_cast<T>(BindInteger(value, std::is_unsigned_v<T> ? 0 : lo, hi));
}

template <class E>
  requires std::is_enum_v<E> && boost::describe::has_describe_enumerators<E>::value
void Bind(E& out, const boost::json::value& value, const ReferenceResolver&) {
  if (!value.is_string()) Fail(value, "an enumerator name");
  const std::string_view name = value.get_string();
  bool found = false;
  std::string names;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
    if (!names.empty()) names += ", ";
    names += D.name;
    if (!found && name == D.name) {
      out = D.value;
      found = true;
    }
  });
  if (!found) throw FieldBindingError("", "unknown value \"" + std::string(name) + "\" (one of: " + names + ")");
}

template <class T>
void Bind(std::vector<T>& out, const boost::json::value& value, const ReferenceResolver& resolver);

template <class T>
  requires std::derived_from<T, Component>
void Bind(Handle<T>& out, const boost::json::value& value, const ReferenceResolver& resolver) {
  Component* found = BindComponentReference(
      value, resolver, [](Node& node) -> Component* { return node.GetComponent<T>(); },
      [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; });
  out = Handle<T>(found ? dynamic_cast<T*>(found) : nullptr);
}

template <class T>
void BindObject(T& target, const boost::json::object& settings, const ReferenceResolver& resolver);

template <class T>
  requires(std::is_class_v<T> && boost::describe::has_describe_members<T>::value && !std::derived_from<T, Component>)
void Bind(T& out, const boost::json::value& value, const ReferenceResolver& resolver) {
  if (!value.is_object()) Fail(value, "an object");
  BindObject(out, value.get_object(), resolver);
}

template <class T>
void Bind(std::vector<T>& out, const boost::json::value& value, const ReferenceResolver& resolver) {
  if (!value.is_array()) Fail(value, "an array");
  const auto& array = value.get_array();
  std::vector<T> items(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    try {
      Bind(items[i], array[i], resolver);
    } catch (const FieldBindingError& e) {
      throw FieldBindingError("/" + std::to_string(i) + e.pointer(), e.what());
    }
  }
  out = std::move(items);
}

// Every key of `settings` must name a public described field of T.
template <class T>
void BindObject(T& target, const boost::json::object& settings, const ReferenceResolver& resolver) {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  for (const auto& entry : settings) {
    // Named references, not a structured binding: lambdas cannot capture bindings in clang 14.
    const boost::json::string_view key = entry.key();
    const boost::json::value& value = entry.value();
    bool known = false;
    boost::mp11::mp_for_each<Members>([&](auto D) {
      if (known || key != D.name) return;
      known = true;
      try {
        Bind(target.*D.pointer, value, resolver);
      } catch (const FieldBindingError& e) {
        throw FieldBindingError("/" + PointerSegment(key) + e.pointer(), e.what());
      }
    });
    if (!known) {
      std::string names;
      boost::mp11::mp_for_each<Members>([&](auto D) {
        if (!names.empty()) names += ", ";
        names += D.name;
      });
      throw FieldBindingError("/" + PointerSegment(key), "unknown field \"" + std::string(key) + "\" (fields: " +
                                                             (names.empty() ? "none" : names) + ")");
    }
  }
}

}  // namespace field_binding

template <class T>
FieldBinder MakeFieldBinder() {
  return [](Component& component, const boost::json::object& settings, const ReferenceResolver& resolver) {
    field_binding::BindObject(static_cast<T&>(component), settings, resolver);
  };
}

}  // namespace vorn
