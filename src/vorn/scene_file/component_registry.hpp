#pragma once
// Components that scene files may name. Each feature folder exposes one function,
//   void Register<Feature>Components(vorn::ComponentRegistry& registry);
// that calls registry.Add<T>("TypeName") for its components; the program assembling the engine
// calls them all. A component's scene-settable fields are its public fields described with
//   BOOST_DESCRIBE_CLASS(T, (vorn::Component), (Field1, Field2, ...), (), ())
// and bound by name when a scene file is loaded (field_binding.hpp). Supported field types:
// bool, integers, float, double, std::string, vorn::Vector2/3/4, vorn::Color, described enums,
// std::vector of those, vorn::Handle<vorn::Node> and vorn::Handle<SomeComponent> (references to
// other objects of the same scene file).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "vorn/scene_file/field_binding.hpp"

namespace vorn {

class ComponentRegistry {
 public:
  struct Entry {
    std::function<Component&(Node&)> create;
    FieldBinder bind;  // applies a JSON object of settings to a freshly created instance
  };

  template <class T>
  void Add(std::string typeName) {
    entries_[std::move(typeName)] = Entry{[](Node& node) -> Component& { return node.AddComponent<T>(); },
                                          MakeFieldBinder<T>()};
  }
  const Entry* Find(std::string_view typeName) const {
    auto it = entries_.find(typeName);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vorn
