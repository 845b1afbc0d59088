#pragma once
// Platform services (the headset, the Android host, audio, video backends) registered by the
// program that assembles the engine, looked up by interface type by the components. This is
// how a feature reaches a platform without knowing which backend is behind it.
#include <typeindex>
#include <unordered_map>

namespace vorn {

class Services {
 public:
  template <class Interface>
  void Provide(Interface* service) {
    if (service)
      map_[std::type_index(typeid(Interface))] = service;
    else
      map_.erase(std::type_index(typeid(Interface)));
  }
  // Null when nothing was provided.
  template <class Interface>
  Interface* Get() const {
    auto it = map_.find(std::type_index(typeid(Interface)));
    return it == map_.end() ? nullptr : static_cast<Interface*>(it->second);
  }

 private:
  std::unordered_map<std::type_index, void*> map_;
};

}  // namespace vorn
