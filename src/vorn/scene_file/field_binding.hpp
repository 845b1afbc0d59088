#pragma once
// Binds a scene file's settings object to a component's described public fields by name.
#include <functional>
#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/node.hpp"

namespace vorn {

// Resolves a reference written in a scene file ("node path" or "node path#ComponentType").
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  virtual Node* ResolveNode(std::string_view reference) const = 0;
};

using FieldBinder = std::function<void(Component&, const boost::json::object& settings, const ReferenceResolver&)>;

template <class T>
FieldBinder MakeFieldBinder();

}  // namespace vorn
